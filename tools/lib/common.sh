# Shared by the tools: package installs and quiet steps. Source, don't run.

BRHTML_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# Packages every build needs: both compilers, CMake and Ninja, GoogleTest,
# Google Benchmark, and Wine to run the cross-built tests.
BRHTML_BUILD_PACKAGES=(
    cmake ninja-build g++ libgtest-dev libbenchmark-dev
    g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
    wine wine64
)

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
           DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
        cat "$log" >&2
        rm -f "$log"
        echo "Installing ${missing[*]} failed." >&2
        return 1
    fi
    rm -f "$log"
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
