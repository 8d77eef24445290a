@echo off
rem Restarts the client. Run by the client itself (no arguments) with HALVO_PARENT_PID, the
rem process to end, and HALVO_APP_PATH, the program to start again, in its environment.
setlocal
if not defined HALVO_PARENT_PID exit /b 1
set "APP=%~dp0halvo_network.exe"
if defined HALVO_APP_PATH set "APP=%HALVO_APP_PATH%"
"%SystemRoot%\System32\taskkill.exe" /f /pid %HALVO_PARENT_PID% >nul 2>&1
rem Give the ended process a moment to release its files.
"%SystemRoot%\System32\ping.exe" -n 3 127.0.0.1 >nul 2>&1
start "" "%APP%"
exit /b 0
