# Shared by the tools: package installs and quiet steps. Source, don't run.

BRHTML_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# Packages every build needs: both compilers, CMake and Ninja, GoogleTest,
# Google Benchmark, clang with libFuzzer for the fuzz targets; to run the
# exe: Wine, a virtual X server, the Japanese locale and a Japanese font; and
# Chromium, which opens the pages the exe writes and copies a page for the
# exe; xclip and xdotool, which copy and paste as X11 programs and press
# Chromium's keys; Python's YAML module, which writes and checks the release
# manifests; valgrind, whose callgrind counts the instructions of the hot
# operations (tools/instructions).
BRHTML_BUILD_PACKAGES=(
    cmake ninja-build g++ libgtest-dev libbenchmark-dev
    g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
    wine wine64 xvfb xauth locales fonts-ipafont-gothic
    clang libclang-rt-14-dev clang-format
    chromium xclip xdotool
    python3 python3-yaml
    valgrind
)
# Packages only the tests need beyond those: LibreOffice's Writer and Calc,
# office programs whose copies the exe converts.
BRHTML_TEST_PACKAGES=(libreoffice-writer libreoffice-calc)
# Debian's Python, which has python3-yaml (a python3 earlier on the PATH may
# not).
BRHTML_PYTHON=/usr/bin/python3

# Installs whichever of the named Debian packages are missing; silent when
# all are there.
ensure_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "Installing: ${missing[*]}"
    local log
    log=$(mktemp)
    if ! { "${sudo[@]}" apt-get update -qq &&
           DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"; } >"$log" 2>&1; then
        cat "$log" >&2
        rm -f "$log"
        echo "Installing ${missing[*]} failed." >&2
        return 1
    fi
    rm -f "$log"
}

# The npm packages of tools/package.json (the workflow validator), installed
# into tools/node_modules as tools/package-lock.json pins them; again only
# when the lock changed. npm comes from Debian when there is none.
ensure_node_tools() {
    command -v npm >/dev/null 2>&1 || ensure_packages nodejs npm
    local tools="$BRHTML_ROOT/tools"
    local stamp="$tools/node_modules/.brhtml-package-lock.json"
    if [ -f "$stamp" ] && cmp -s "$stamp" "$tools/package-lock.json"; then
        return 0
    fi
    (cd "$tools" && quietly npm ci --no-audit --no-fund) &&
        cp "$tools/package-lock.json" "$stamp"
}

# Runs a command with its output held back; shows the output only when the
# command fails.
quietly() {
    local log status=0
    log=$(mktemp)
    "$@" >"$log" 2>&1 || status=$?
    if [ $status -ne 0 ]; then
        cat "$log" >&2
        echo "Failed ($status): $*" >&2
    fi
    rm -f "$log"
    return $status
}

# Configures and builds one preset.
build_preset() {
    local preset=$1
    quietly cmake --preset "$preset" -S "$BRHTML_ROOT" &&
        quietly cmake --build --preset "$preset"
}

# Generates ja_JP.UTF-8 (a Japanese system: ANSI code page 932) and
# en_US.UTF-8 (a Western one: 1252) once: without a generated locale Wine
# silently falls back to code page 1252.
ensure_locales() {
    local wanted=() locale
    for locale in ja_JP en_US; do
        locale -a 2>/dev/null | grep -qi "^$locale\.utf-\?8$" || wanted+=("$locale")
    done
    [ ${#wanted[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    for locale in "${wanted[@]}"; do
        "${sudo[@]}" sed -i "s/^# *\($locale\.UTF-8 UTF-8\)/\1/" /etc/locale.gen
        grep -q "^$locale.UTF-8 UTF-8" /etc/locale.gen || echo "$locale.UTF-8 UTF-8" | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
    done
    quietly "${sudo[@]}" locale-gen
}

# Makes a Wine prefix in a new temporary folder, set up for unattended runs
# as a Japanese system (or in the locale given), and exports it with the
# locale. The caller removes it
# with end_wine_prefix.
start_wine_prefix() {
    # A shell that was running when ensure_locales generated the locale
    # cannot load it itself (glibc keeps the locale archive it opened) and
    # says so; the programs it starts load it fine.
    { export LC_ALL=${1:-ja_JP.UTF-8}; } 2>/dev/null
    export WINEPREFIX WINEDEBUG=-all
    WINEPREFIX=$(mktemp -d /tmp/brhtml-wine.XXXXXX)
    # Managed=N: without a window manager each closed window costs 2 s.
    # No crash dialog and a debugger that does not exist: a crash ends the
    # program instead of starting winedbg. No audio driver: faster start.
    cat >"$WINEPREFIX/settings.reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\Software\Wine\Drivers]
"Audio"=""

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\AeDebug]
"Debugger"="no-such-debugger.exe"
"Auto"="1"
REG
    quietly wine regedit /S "$WINEPREFIX/settings.reg"
    wineserver -w
}

end_wine_prefix() {
    [ -n "${WINEPREFIX:-}" ] || return 0
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
    WINEPREFIX=""
}

# The fuzz targets, as fuzz/targets lists them.
fuzz_targets() {
    cat "$BRHTML_ROOT/fuzz/targets"
}

# Runs one fuzz target (built by the fuzz preset) for the given seconds from
# a copy of its saved inputs, and prints how many inputs it ran. An input
# that breaks a property fails the run and is kept for the record.
run_fuzz_target() {
    local target=$1 seconds=$2 work
    work=$(mktemp -d /tmp/brhtml-fuzz.XXXXXX)
    mkdir "$work/corpus"
    cp "$BRHTML_ROOT/fuzz/corpus/$target/"* "$work/corpus/"
    if ! "$BRHTML_ROOT/build/fuzz/fuzz/$target" -max_total_time="$seconds" -max_len=4096 \
            -artifact_prefix="$work/" "$work/corpus" >"$work/log" 2>&1; then
        tail -n 40 "$work/log" >&2
        echo "$target found an input that fails; it is kept in $work" >&2
        return 1
    fi
    echo "$target: $(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$work/log") runs in $seconds s, no failure"
    rm -rf "$work"
}

# The longest input a grown corpus keeps: long enough for every property of
# the targets (a URL, a block of sixteen bytes and more, a piece of
# DecodesTo's smallest sizes and its bound), short enough that the saved
# inputs stay small and replay in a moment.
BRHTML_FUZZ_GROW_MAX_LEN=512

# Grows one target's saved inputs: runs it for the given seconds from a copy
# of them into a scratch folder, then merges what it found into a fresh,
# minimized set (-merge=1) that starts from the hand-named seeds, and puts
# that set in fuzz/corpus/<target> in place of the inputs named by content
# hash (libFuzzer's names) that were there. The hand-named seeds stay as they
# are. Inputs are at most BRHTML_FUZZ_GROW_MAX_LEN bytes. An input that
# breaks a property fails the run, is kept, and nothing is replaced.
grow_fuzz_corpus() {
    local target=$1 seconds=$2 corpus="$BRHTML_ROOT/fuzz/corpus/$1" work file
    local fuzzer="$BRHTML_ROOT/build/fuzz/fuzz/$target"
    local max_len=$BRHTML_FUZZ_GROW_MAX_LEN
    work=$(mktemp -d /tmp/brhtml-grow.XXXXXX)
    mkdir "$work/grown" "$work/merged"
    cp "$corpus/"* "$work/grown/"
    for file in "$corpus/"*; do
        is_content_hash_name "$(basename "$file")" || cp "$file" "$work/merged/"
    done
    if ! "$fuzzer" -max_total_time="$seconds" -max_len="$max_len" -artifact_prefix="$work/" \
            "$work/grown" >"$work/log" 2>&1; then
        tail -n 40 "$work/log" >&2
        echo "$target found an input that fails; it is kept in $work, fuzz/corpus/$target is unchanged" >&2
        return 1
    fi
    if ! "$fuzzer" -merge=1 -max_len="$max_len" "$work/merged" "$work/grown" >"$work/merge.log" 2>&1; then
        tail -n 40 "$work/merge.log" >&2
        echo "merging $target's inputs failed; they are kept in $work, fuzz/corpus/$target is unchanged" >&2
        return 1
    fi
    for file in "$corpus/"*; do
        if is_content_hash_name "$(basename "$file")"; then rm "$file"; fi
    done
    for file in "$work/merged/"*; do
        if is_content_hash_name "$(basename "$file")"; then cp "$file" "$corpus/"; fi
    done
    echo "$target: $(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$work/log") runs in $seconds s;" \
         "$(ls "$corpus" | wc -l) inputs kept ($(du -sb "$corpus" | cut -f1) bytes)"
    rm -rf "$work"
}

# Whether a saved input's name is libFuzzer's: the SHA-1 of its content.
is_content_hash_name() {
    [[ "$1" =~ ^[0-9a-f]{40}$ ]]
}

# Runs a command with Wine's and the X server's own notices taken out of its
# standard error.
without_wine_noise() {
    "$@" 2> >(grep -v -e '^X connection to' -e '^wine: Read access denied' >&2)
}
