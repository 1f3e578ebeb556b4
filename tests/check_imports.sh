#!/usr/bin/env bash
# Fails when the exe imports a DLL that not every Windows has (the MinGW
# runtime DLLs above all): brhtml.exe must run from a plain copy.
set -euo pipefail
exe=$1
allowed='^(kernel32|user32|comdlg32|msvcrt|advapi32|gdi32|shell32|ole32)\.dll$'
status=0
while read -r dll; do
    if ! printf '%s\n' "$dll" | tr 'A-Z' 'a-z' | grep -qE "$allowed"; then
        echo "unexpected import: $dll"
        status=1
    fi
done < <(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p')
exit $status
