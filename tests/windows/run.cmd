@echo off
rem Runs the Windows test programs of a win64 build and writes their JUnit
rem results; on any Windows, and under Wine (wine cmd /c run.cmd ...).
rem
rem   run.cmd [BUILD [RESULTS [SUITE...]]]
rem
rem BUILD    the win64 build folder, or the Windows workflow's artifact
rem          unpacked (without it: %BRHTML_BUILD%; one of them is required).
rem          It holds brhtml.exe, utf8\brhtml.exe (the test build whose
rem          manifest sets the UTF-8 code page), tests\windows\probe.exe,
rem          tests\unit\brhtml_unit_tests.exe and in tests\e2e\
rem          brhtml_e2e_tests.exe, brhtml_e2e_western_tests.exe,
rem          brhtml_e2e_utf8_tests.exe, fault_probe.exe and detach_mark.dll.
rem RESULTS  the folder the results go to (default: results in the current
rem          folder): probe.txt, the system's code pages, locales, UI
rem          language and keyboard layout; NAME.xml, the JUnit results of
rem          each test program NAME.
rem SUITE    which suites run (without it: %BRHTML_SUITES%), in this order
rem          whatever order they are named in:
rem            unit     the unit tests
rem            e2e      the end-to-end scenarios of a Japanese system
rem                     (ANSI code page 932)
rem            utf8     the end-to-end scenarios of utf8\brhtml.exe, whose
rem                     manifest sets the UTF-8 code page (65001)
rem            western  the end-to-end scenarios of a Western system
rem                     (ANSI code page 1252)
rem          Several as unit,e2e,utf8 or unit e2e utf8. With neither: unit
rem          and utf8, and e2e on code page 932 or western on 1252.
rem
rem A process cannot change its ANSI code page: under Wine the locale outside
rem Wine sets it (LC_ALL=ja_JP.UTF-8 for 932, LC_ALL=en_US.UTF-8 for 1252),
rem so e2e and western run in two runs of this script.
rem
rem The programs find what they run in the environment, all in BUILD:
rem BRHTML_EXE, BRHTML_UTF8_EXE, BRHTML_FAULT_PROBE_EXE, and
rem BRHTML_BROWSER_PAGES, the folder the pages for the browser check go to
rem (BUILD\browser-pages unless it is set already).
rem
rem Exits with 0 only when every suite asked for ran and passed: a program
rem that is missing, does not start, fails or writes no results fails the
rem run.

setlocal EnableExtensions

set "BUILD=%~1"
if "%BUILD%"=="" set "BUILD=%BRHTML_BUILD%"
if "%BUILD%"=="" goto :usage
set "RESULTS=%~2"
if "%RESULTS%"=="" set "RESULTS=results"
for %%f in ("%BUILD%") do set "BUILD=%%~ff"
for %%f in ("%RESULTS%") do set "RESULTS=%%~ff"
if exist "%BUILD%\" goto :build_found
echo run.cmd: no build folder %BUILD% 1>&2
exit /b 2
:build_found

set "SUITES="
shift
shift
:arguments
if "%~1"=="" goto :arguments_done
set "SUITES=%SUITES% %~1"
shift
goto :arguments
:arguments_done
if "%SUITES%"=="" set "SUITES=%BRHTML_SUITES%"

if not exist "%RESULTS%\" mkdir "%RESULTS%"
if exist "%RESULTS%\" goto :results_found
echo run.cmd: cannot make the results folder %RESULTS% 1>&2
exit /b 2
:results_found

set FAILED=0

rem The system first: code pages, locales, UI language, keyboard layout.
set "ACP="
set "PROBE=%BUILD%\tests\windows\probe.exe"
if exist "%RESULTS%\probe.txt" del "%RESULTS%\probe.txt"
if not exist "%PROBE%" goto :probe_missing
"%PROBE%" > "%RESULTS%\probe.txt"
if errorlevel 1 goto :probe_failed
type "%RESULTS%\probe.txt"
for /f "usebackq tokens=1-4" %%a in ("%RESULTS%\probe.txt") do if "%%a %%b %%c"=="ansi code page:" set "ACP=%%d"
goto :probe_done
:probe_missing
echo FAILED: probe: %PROBE% does not exist
set /a FAILED+=1
goto :probe_done
:probe_failed
echo FAILED: probe: %PROBE% did not run
set /a FAILED+=1
:probe_done

if not "%SUITES%"=="" goto :suites_named
set "SUITES=unit utf8"
if "%ACP%"=="932" set "SUITES=unit e2e utf8"
if "%ACP%"=="1252" set "SUITES=unit utf8 western"
echo suites for code page %ACP%: %SUITES%
:suites_named

set "WANT_unit="
set "WANT_e2e="
set "WANT_utf8="
set "WANT_western="
set "UNKNOWN_SUITE="
for %%s in (%SUITES%) do call :want %%s
if defined UNKNOWN_SUITE exit /b 2

set "EXE=%BUILD%\brhtml.exe"
set "UTF8_EXE=%BUILD%\utf8\brhtml.exe"
set "FAULT_PROBE=%BUILD%\tests\e2e\fault_probe.exe"
set "DETACH_MARK=%BUILD%\tests\e2e\detach_mark.dll"
set "BRHTML_UTF8_EXE=%UTF8_EXE%"
set "BRHTML_FAULT_PROBE_EXE=%FAULT_PROBE%"
if "%BRHTML_BROWSER_PAGES%"=="" set "BRHTML_BROWSER_PAGES=%BUILD%\browser-pages"

if defined WANT_unit (
    set "BRHTML_EXE=%EXE%"
    call :run brhtml_unit_tests "%BUILD%\tests\unit\brhtml_unit_tests.exe"
)
if defined WANT_e2e (
    set "BRHTML_EXE=%EXE%"
    call :needs "%EXE%" "%FAULT_PROBE%" "%DETACH_MARK%"
    call :run brhtml_e2e_tests "%BUILD%\tests\e2e\brhtml_e2e_tests.exe"
)
rem The UTF-8 suite runs the test build: BRHTML_EXE names it too, for
rem programs that take the exe under test from BRHTML_EXE alone.
if defined WANT_utf8 (
    set "BRHTML_EXE=%UTF8_EXE%"
    call :needs "%UTF8_EXE%"
    call :run brhtml_e2e_utf8_tests "%BUILD%\tests\e2e\brhtml_e2e_utf8_tests.exe"
)
if defined WANT_western (
    set "BRHTML_EXE=%EXE%"
    call :needs "%EXE%"
    call :run brhtml_e2e_western_tests "%BUILD%\tests\e2e\brhtml_e2e_western_tests.exe"
)

echo results in %RESULTS%
if "%FAILED%"=="0" goto :passed
echo FAILED: %FAILED% of the steps above
exit /b 1
:passed
echo all suites passed: %SUITES%
exit /b 0

rem :want SUITE - marks a suite to run; a name no suite has sets
rem UNKNOWN_SUITE.
:want
for %%k in (unit e2e utf8 western) do if /i "%~1"=="%%k" set "WANT_%%k=1"
for %%k in (unit e2e utf8 western) do if /i "%~1"=="%%k" exit /b 0
echo run.cmd: no suite named %~1, only unit, e2e, utf8 and western 1>&2
set "UNKNOWN_SUITE=%~1"
exit /b 0

rem :needs FILE... - a file a suite runs besides its program; a missing one
rem fails the run.
:needs
if "%~1"=="" exit /b 0
if exist "%~1" goto :needs_next
echo FAILED: %~1 does not exist
set /a FAILED+=1
:needs_next
shift
goto :needs

rem :run NAME PROGRAM - runs one test program with its results in
rem RESULTS\NAME.xml; fails the run when the program is missing, does not
rem start, fails, or leaves no results.
:run
set "NAME=%~1"
set "PROGRAM=%~2"
if exist "%RESULTS%\%NAME%.xml" del "%RESULTS%\%NAME%.xml"
if not exist "%PROGRAM%" goto :run_missing
echo === %NAME%
"%PROGRAM%" "--gtest_output=xml:%RESULTS%\%NAME%.xml"
set "CODE=%ERRORLEVEL%"
if not "%CODE%"=="0" goto :run_failed
if not exist "%RESULTS%\%NAME%.xml" goto :run_no_results
echo passed: %NAME%
exit /b 0
:run_missing
echo FAILED: %NAME%: %PROGRAM% does not exist
set /a FAILED+=1
exit /b 0
:run_failed
echo FAILED: %NAME% exited with %CODE%
set /a FAILED+=1
exit /b 0
:run_no_results
echo FAILED: %NAME% wrote no %RESULTS%\%NAME%.xml
set /a FAILED+=1
exit /b 0

:usage
echo usage: run.cmd BUILD [RESULTS [SUITE...]], or BRHTML_BUILD set to the build folder 1>&2
exit /b 2
