#!/usr/bin/env bash
# Fails when the exe imports a DLL other than kernel32, user32 and msvcrt,
# which every Windows has and which start-up needs: a MinGW runtime DLL would
# keep brhtml.exe from running from a plain copy, and any other system DLL
# would load before the first question, with the DLLs it brings along. The
# save dialog's comdlg32 is loaded when the dialog is shown; the stack
# protector's guard is seeded without advapi32.
set -euo pipefail
exe=$1
allowed='^(kernel32|user32|msvcrt)\.dll$'
status=0
imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p')
if [ -z "$imports" ]; then
    echo "no imports read from $exe"
    exit 1
fi
while read -r dll; do
    if ! printf '%s\n' "$dll" | tr 'A-Z' 'a-z' | grep -qE "$allowed"; then
        echo "unexpected import: $dll"
        status=1
    fi
done <<<"$imports"
exit $status
