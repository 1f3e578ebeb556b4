@echo off
rem Runs a command with TMP and TEMP set to the 8.3 short form of a folder,
rem as the hosted Windows runners set them (C:\Users\RUNNER~1\AppData\Local\Temp
rem for C:\Users\runneradmin\AppData\Local\Temp); tools/test runs run.cmd so
rem under Wine.
rem
rem   short-temp.cmd FOLDER COMMAND [ARGUMENT...]
rem
rem FOLDER   the folder in its long form, made with the folders above it
rem          when it does not exist; one of them must have a name that is no
rem          8.3 name (longer, or with a space), which gives it a short one.
rem
rem The command runs in place of this script and exits with its own exit
rem code (under Wine a call would turn every failing one into 1); this
rem script exits with 2 when the folder cannot be made or its short form is
rem the same as its long form. Run it in a cmd of its own (cmd /c): it
rem leaves TMP and TEMP set.

if "%~1"=="" goto :usage
set "LONG=%~f1"
if not exist "%LONG%\" mkdir "%LONG%"
if exist "%LONG%\" goto :folder_found
echo short-temp.cmd: cannot make the folder %LONG% 1>&2
exit /b 2
:folder_found
set "SHORT="
for %%f in ("%LONG%") do set "SHORT=%%~sf"
if /i not "%SHORT%"=="%LONG%" goto :short_found
echo short-temp.cmd: the folder %LONG% has no short form of its own 1>&2
exit /b 2
:short_found
set "TMP=%SHORT%"
set "TEMP=%SHORT%"
echo TMP and TEMP: %SHORT% (the short form of %LONG%)

shift
set "COMMAND="
:arguments
if "%~1"=="" goto :arguments_done
set COMMAND=%COMMAND% "%~1"
shift
goto :arguments
:arguments_done
if not defined COMMAND goto :usage
%COMMAND%

:usage
echo usage: short-temp.cmd FOLDER COMMAND [ARGUMENT...] 1>&2
exit /b 2
