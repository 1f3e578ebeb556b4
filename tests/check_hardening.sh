#!/usr/bin/env bash
# Fails when the built exe lacks one of its defences: address-space layout
# randomisation (with 64-bit entropy) and no-execute data; a load
# configuration whose DependentLoadFlags keep the DLLs of its imports to
# System32, every other field zero; canaries that call the stack
# protector's failure function, against a guard of the exe's own that a
# constructor seeds at start (not libssp's, which loads ADVAPI32's crypto
# provider to seed it); imports of system DLLs only.
#   check_hardening.sh EXE MAP   (MAP: the linker's map of that exe)
set -euo pipefail
exe=$1
map=$2
objdump=x86_64-w64-mingw32-objdump
status=0
fail() {
    echo "$*"
    status=1
}

headers=$($objdump -p "$exe")

# HIGH_ENTROPY_VA 0x20, DYNAMIC_BASE 0x40, NX_COMPAT 0x100.
characteristics=$(awk '$1 == "DllCharacteristics" {print $2}' <<<"$headers")
for flag in 0x20:HIGH_ENTROPY_VA 0x40:DYNAMIC_BASE 0x100:NX_COMPAT; do
    if (((16#$characteristics & ${flag%%:*}) == 0)); then
        fail "DllCharacteristics $characteristics lack ${flag#*:}"
    fi
done

# The load configuration entry: its address and size, then the structure.
read -r rva size < <(awk '$1 == "Entry" && $2 == "a" {print $3, $4}' <<<"$headers")
image_base=$(awk '$1 == "ImageBase" {print $2}' <<<"$headers")
if ((16#$rva == 0 || 16#$size == 0)); then
    fail "no load configuration directory (entry a: $rva, $size)"
else
    start=$((16#$image_base + 16#$rva))
    # The bytes as objdump -s shows them: address, four groups of four.
    bytes=$($objdump -s -j .rdata --start-address=$start --stop-address=$((start + 16#$size)) "$exe" |
        awk '$1 ~ /^[0-9a-f]+$/ && length($1) > 8 {for (i = 2; i <= 5 && $i ~ /^[0-9a-f]+$/; i++) printf "%s", $i}')
    if ((${#bytes} != 2 * 16#$size)); then
        fail "load configuration at $rva: read $((${#bytes} / 2)) of $((16#$size)) bytes from .rdata"
    else
        # Little-endian fields at their byte offsets.
        field() { local hex=${bytes:$((2 * $1)):$((2 * $2))} value=""; while [ -n "$hex" ]; do value=${hex:0:2}$value; hex=${hex:2}; done; echo $((16#$value)); }
        declared=$(field 0 4)
        ((declared == 16#$size)) || fail "load configuration Size field $declared, the directory entry says $((16#$size))"
        ((16#$size >= 80)) || fail "load configuration of $((16#$size)) bytes ends before DependentLoadFlags (offset 78)"
        flags=$(field 78 2)
        ((flags == 0x800)) || fail "DependentLoadFlags $(printf '%#x' "$flags"), not LOAD_LIBRARY_SEARCH_SYSTEM32 (0x800)"
        # Everything else zero: no cookie for the loader to set, no guard
        # tables or flags, no heap or affinity settings.
        rest=${bytes:8:$((2 * 78 - 8))}${bytes:$((2 * 80))}
        [[ $rest =~ ^0*$ ]] || fail "load configuration has fields other than Size and DependentLoadFlags set: $bytes"
    fi
fi

# The map must be this exe's: it puts the structure where the header does.
mapped=$(awk '$2 == "_load_config_used" && $1 ~ /^0x/ {print $1}' "$map")
if [ -z "$mapped" ] || ((mapped != 16#$image_base + 16#$rva)); then
    fail "$map puts _load_config_used at '${mapped}', the exe's header at $rva: a map of another link?"
fi

# The canaries: calls from the exe's code to __stack_chk_fail, counted in
# the stripped exe at the address the map gives it.
chk_fail=$(awk '$2 == "__stack_chk_fail" && $1 ~ /^0x/ {print $1}' "$map")
if [ -z "$chk_fail" ]; then
    fail "no __stack_chk_fail in the exe: nothing was compiled with the stack protector"
else
    calls=$($objdump -d --no-show-raw-insn "$exe" | grep -cE "call +0x$(printf '%x' "$chk_fail")\$" || true)
    if ((calls == 0)); then
        fail "__stack_chk_fail is linked in at $chk_fail but no code calls it"
    else
        echo "$calls calls to __stack_chk_fail"
    fi
fi

# The guard: defined by an object of ours that also puts a constructor in
# the start-up list, with libssp's own guard and seeding kept out.
if grep -q 'libssp\.a(ssp\.o)' "$map"; then
    fail "libssp's ssp.o is linked: its guard would be seeded through ADVAPI32's CryptGenRandom"
fi
guard_object=$(awk 'NF == 4 && $2 ~ /^0x/ && $3 ~ /^0x/ {object = $4}
    NF == 3 && $1 ~ /^0x/ && $2 ~ /^0x/ {object = $3}
    NF == 2 && $1 ~ /^0x/ && $2 == "__stack_chk_guard" {print object}' "$map")
if [ -z "$guard_object" ]; then
    fail "no __stack_chk_guard in $map"
elif ! awk -v object="$guard_object" '$1 ~ /^\.ctors/ && $NF == object {found = 1} END {exit !found}' "$map"; then
    fail "$guard_object defines __stack_chk_guard but no constructor that seeds it"
else
    echo "__stack_chk_guard from $guard_object, seeded by its constructor"
fi

"$(dirname "$0")/check_imports.sh" "$exe" || status=1
exit $status
