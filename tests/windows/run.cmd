@echo off
rem Runs the Windows test programs of a win64 build and writes their JUnit
rem results; on any Windows, and under Wine (wine cmd /c run.cmd ...).
rem
rem   run.cmd [BUILD [RESULTS [SUITE...]]]
rem
rem BUILD    the win64 build folder, or the Windows workflow's artifact
rem          unpacked (without it: %BRHTML_BUILD%; one of them is required).
rem          It holds brhtml.exe, utf8\brhtml.exe (the test build whose
rem          manifest sets the UTF-8 code page), faults\brhtml.exe (the test
rem          build whose own calls fail on demand), tests\windows\probe.exe,
rem          tests\unit\brhtml_unit_tests.exe and in tests\e2e\
rem          brhtml_e2e_tests.exe, brhtml_e2e_western_tests.exe,
rem          brhtml_e2e_utf8_tests.exe, fault_probe.exe, detach_mark.dll and
rem          late_save_dialog.exe (the save dialog the harness is tried on);
rem          and ja\, the same layout once more for the suite ja: brhtml.exe,
rem          faults\brhtml.exe, tests\windows\probe.exe and in tests\e2e\
rem          brhtml_e2e_tests.exe,
rem          brhtml_e2e_utf8_tests.exe, fault_probe.exe and detach_mark.dll,
rem          each with a manifest that sets the code page of the locale ja-JP.
rem RESULTS  the folder the results go to (default: results in the current
rem          folder): probe.txt, the system's code pages, locales, UI
rem          language and keyboard layout; probe-ja.txt, the same as a
rem          program of ja\ sees them; NAME.xml, the JUnit results of each
rem          test program NAME.
rem SUITE    which suites run (without it: %BRHTML_SUITES%), in this order
rem          whatever order they are named in:
rem            unit     the unit tests
rem            e2e      the end-to-end scenarios of a Japanese system
rem                     (ANSI code page 932)
rem            utf8     the end-to-end scenarios of utf8\brhtml.exe, whose
rem                     manifest sets the UTF-8 code page (65001)
rem            western  the end-to-end scenarios of a Western system
rem                     (ANSI code page 1252)
rem            ja       the scenarios of e2e and utf8 by the programs of ja\,
rem                     on a system whose ANSI code page is not 932: they
rem                     get 932 from their manifests where Windows honours a
rem                     locale name there (Windows 11, Windows Server 2022
rem                     and later, Wine; Windows 10 gives them the system's
rem                     code page, and the suite fails at once). Rows that
rem                     need the Japanese user locale are skipped.
rem            screenshots  a picture of each box into RESULTS\screenshots
rem                     (BMP files): those of a Japanese system, by
rem                     tests\e2e\brhtml_screenshots.exe on code page 932,
rem                     else by the one of ja\ (where it gets 932), and the
rem                     file question as this system shows it; fails when a
rem                     box did not come or its picture is blank.
rem          Several as unit,e2e,utf8 or unit e2e utf8. With neither: unit;
rem          e2e and utf8 on code page 932; western on 1252; ja on any other
rem          where the programs of ja\ get 932.
rem
rem A process cannot change its ANSI code page: under Wine the locale outside
rem Wine sets it (LC_ALL=ja_JP.UTF-8 for 932, LC_ALL=en_US.UTF-8 for 1252),
rem so e2e and western run in two runs of this script; a manifest can set
rem it, which is how ja runs the Japanese scenarios beside western.
rem
rem The programs find what they run in the environment, all in BUILD:
rem BRHTML_EXE, BRHTML_UTF8_EXE, BRHTML_FAULT_PROBE_EXE, and
rem BRHTML_BROWSER_PAGES, the folder the pages for the browser check go to
rem (BUILD\browser-pages unless it is set already; its subfolder ja for the
rem suite ja), made with the folders above it when it does not exist.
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

rem The same as a program of ja\ sees it: its ANSI code page says whether
rem this Windows honours the locale its manifest names.
set "JA_ACP="
set "JA_PROBE=%BUILD%\ja\tests\windows\probe.exe"
if exist "%RESULTS%\probe-ja.txt" del "%RESULTS%\probe-ja.txt"
if not exist "%JA_PROBE%" goto :ja_probe_done
"%JA_PROBE%" > "%RESULTS%\probe-ja.txt"
if errorlevel 1 goto :ja_probe_done
for /f "usebackq tokens=1-4" %%a in ("%RESULTS%\probe-ja.txt") do if "%%a %%b %%c"=="ansi code page:" set "JA_ACP=%%d"
echo ansi code page of the programs of ja\: %JA_ACP%
:ja_probe_done

if not "%SUITES%"=="" goto :suites_named
set "SUITES=unit"
if "%ACP%"=="932" set "SUITES=unit e2e utf8"
if "%ACP%"=="1252" set "SUITES=unit western"
if not "%ACP%"=="932" if "%JA_ACP%"=="932" set "SUITES=%SUITES% ja"
echo suites for code page %ACP%: %SUITES%
:suites_named

set "WANT_unit="
set "WANT_e2e="
set "WANT_utf8="
set "WANT_western="
set "WANT_ja="
set "WANT_screenshots="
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
set "PAGES=%BRHTML_BROWSER_PAGES%"
rem The scenarios make only the last folder of the pages' path: the folder
rem and, for the suite ja, its subfolder ja are made here with every folder
rem above them (mkdir makes those too), since the workflow names one that
rem does not exist yet.
if not exist "%PAGES%\" mkdir "%PAGES%"
if defined WANT_ja if not exist "%PAGES%\ja\" mkdir "%PAGES%\ja"
if not exist "%PAGES%\" goto :no_pages
if defined WANT_ja if not exist "%PAGES%\ja\" goto :no_pages
goto :pages_found
:no_pages
echo run.cmd: cannot make the pages folder %PAGES% 1>&2
exit /b 2
:pages_found

if defined WANT_unit (
    set "BRHTML_EXE=%EXE%"
    call :run brhtml_unit_tests "%BUILD%\tests\unit\brhtml_unit_tests.exe"
)
if defined WANT_e2e (
    set "BRHTML_EXE=%EXE%"
    call :needs "%EXE%" "%FAULT_PROBE%" "%DETACH_MARK%" "%BUILD%\faults\brhtml.exe"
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
    call :needs "%EXE%" "%BUILD%\tests\e2e\late_save_dialog.exe"
    call :run brhtml_e2e_western_tests "%BUILD%\tests\e2e\brhtml_e2e_western_tests.exe"
)

rem The programs of ja\ run the exe and the probe of ja\, and the UTF-8
rem test build as it is (its manifest sets its code page already).
if not defined WANT_ja goto :ja_done
if not "%JA_ACP%"=="932" goto :ja_not_honoured
set "BRHTML_EXE=%BUILD%\ja\brhtml.exe"
set "BRHTML_FAULT_PROBE_EXE=%BUILD%\ja\tests\e2e\fault_probe.exe"
set "BRHTML_BROWSER_PAGES=%PAGES%\ja"
call :needs "%BUILD%\ja\brhtml.exe" "%BUILD%\ja\tests\e2e\fault_probe.exe" "%BUILD%\ja\tests\e2e\detach_mark.dll" "%UTF8_EXE%" "%BUILD%\ja\faults\brhtml.exe"
call :run brhtml_e2e_ja_tests "%BUILD%\ja\tests\e2e\brhtml_e2e_tests.exe"
call :run brhtml_e2e_utf8_ja_tests "%BUILD%\ja\tests\e2e\brhtml_e2e_utf8_tests.exe"
set "BRHTML_BROWSER_PAGES=%PAGES%"
goto :ja_done
:ja_not_honoured
echo FAILED: ja: the programs of ja\ run under code page %JA_ACP%, not 932: this Windows does not honour a locale name as the manifest's active code page
set /a FAILED+=1
:ja_done

if not defined WANT_screenshots goto :screenshots_done
set "SHOTS=%RESULTS%\screenshots"
if exist "%SHOTS%\" rmdir /s /q "%SHOTS%"
mkdir "%SHOTS%"
set "BRHTML_EXE=%EXE%"
set "SHOOTER=%BUILD%\tests\e2e\brhtml_screenshots.exe"
if "%ACP%"=="932" goto :shoot
set "BRHTML_EXE=%BUILD%\ja\brhtml.exe"
set "SHOOTER=%BUILD%\ja\tests\e2e\brhtml_screenshots.exe"
if "%JA_ACP%"=="932" goto :shoot
echo FAILED: screenshots: neither this system nor the programs of ja\ run under code page 932
set /a FAILED+=1
goto :shoot_western
:shoot
call :picture "%SHOOTER%" "%SHOTS%"
:shoot_western
set "BRHTML_EXE=%EXE%"
call :picture "%BUILD%\tests\e2e\brhtml_screenshots.exe" "%SHOTS%" --western
:screenshots_done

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
for %%k in (unit e2e utf8 western ja screenshots) do if /i "%~1"=="%%k" set "WANT_%%k=1"
for %%k in (unit e2e utf8 western ja screenshots) do if /i "%~1"=="%%k" exit /b 0
echo run.cmd: no suite named %~1, only unit, e2e, utf8, western, ja and screenshots 1>&2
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

rem :picture PROGRAM FOLDER [--western] - takes pictures with
rem brhtml_screenshots.exe; fails the run when it is missing or fails.
:picture
if not exist "%~1" goto :picture_missing
echo === screenshots %~3
"%~1" "%~2" %~3 --bmp
if errorlevel 1 goto :picture_failed
exit /b 0
:picture_missing
echo FAILED: screenshots: %~1 does not exist
set /a FAILED+=1
exit /b 0
:picture_failed
echo FAILED: screenshots %~3: a picture is missing
set /a FAILED+=1
exit /b 0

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
