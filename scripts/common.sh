# Shared by the scripts: dependency installation and the Wine prefix.
# Sourced, not run.

TARVIX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
TARVIX_BUILD=${TARVIX_BUILD:-$TARVIX_ROOT/build}

# Installs what the build and the tests need, only when something is missing.
tarvix_install_deps() {
    local missing=()
    command -v cmake >/dev/null || missing+=(cmake)
    command -v ninja >/dev/null || missing+=(ninja-build)
    command -v x86_64-w64-mingw32-g++-posix >/dev/null || missing+=(mingw-w64 g++-mingw-w64-x86-64-posix)
    command -v wine >/dev/null || missing+=(wine wine64)
    [ -f /usr/src/googletest/CMakeLists.txt ] || missing+=(googletest)
    [ -f /usr/include/nlohmann/json.hpp ] || missing+=(nlohmann-json3-dev)
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "missing packages: ${missing[*]} (run as root, or install them)" >&2
        return 1
    fi
    echo "installing: ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq >&2 && apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# Selects the Wine prefix: WINEPREFIX when set, else the project's own under build/,
# created on first use with the null graphics driver when there is no display.
tarvix_prefix() {
    export WINEDEBUG=${WINEDEBUG:--all}
    export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
    if [ -z "${WINEPREFIX:-}" ]; then
        export WINEPREFIX="$TARVIX_BUILD/wineprefix"
    fi
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        mkdir -p "$WINEPREFIX"
        wineboot -i >/dev/null 2>&1 || wine wineboot -i >/dev/null 2>&1
        wineserver -w
    fi
    local driver=null
    [ -n "${DISPLAY:-}" ] && driver=x11
    local settings="graphics=$driver debugger=none"
    if [ "$(cat "$WINEPREFIX/.tarvix-settings" 2>/dev/null)" != "$settings" ]; then
        wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d "$driver" /f >/dev/null 2>&1
        # A crashing program just ends: a debugger would hold the desktop and break
        # every later window in the prefix.
        wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d '' /f >/dev/null 2>&1
        wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
        wineserver -w
        echo "$settings" > "$WINEPREFIX/.tarvix-settings"
    fi
}
