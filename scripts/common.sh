# Shared by the scripts: the architecture, dependency installation and the Wine prefix.
# Sourced, not run.

TARVIX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Wine's two loaders as Debian installs them: wine32:i386 and wine64.
TARVIX_WINE32=/usr/lib/wine/wine
TARVIX_WINE64=/usr/lib/wine/wine64

# Selects the architecture to build and run, and its build folder: x86_64 (what desktops
# run) in build/, i686 (what the device runs) in build-i686/, laid out alike.
tarvix_use_arch() {
    case "$1" in
        x86_64) TARVIX_BUILD=$TARVIX_ROOT/build ;;
        i686) TARVIX_BUILD=$TARVIX_ROOT/build-i686 ;;
        *)
            echo "TARVIX_ARCH is '$1'; it must be x86_64 or i686" >&2
            return 2
            ;;
    esac
    export TARVIX_ARCH=$1
    # Wine's own loader for the architecture: the wine command starts the 32-bit loader
    # whenever it is installed, which hands a 64-bit program on to a process of its own
    # and so costs every 64-bit command a second process start.
    TARVIX_WINE=wine
    local loader=$TARVIX_WINE32
    [ "$1" = x86_64 ] && loader=$TARVIX_WINE64
    [ -x "$loader" ] && TARVIX_WINE=$loader
    return 0
}
# A TARVIX_BUILD given by the caller names another build folder (the wrapper's tests give
# it a stand-in host this way).
tarvix_given_build=${TARVIX_BUILD:-}
tarvix_use_arch "${TARVIX_ARCH:-x86_64}" || exit
if [ -n "$tarvix_given_build" ]; then TARVIX_BUILD=$tarvix_given_build; fi

# Installs what building and running the given architectures need (the selected one when
# none is given), only when something is missing.
tarvix_install_deps() {
    local arches=("$@")
    [ ${#arches[@]} -eq 0 ] && arches=("$TARVIX_ARCH")
    local missing=()
    command -v cmake >/dev/null || missing+=(cmake)
    command -v ninja >/dev/null || missing+=(ninja-build)
    command -v wine >/dev/null || missing+=(wine)
    [ -f /usr/src/googletest/CMakeLists.txt ] || missing+=(googletest)
    [ -f /usr/include/nlohmann/json.hpp ] || missing+=(nlohmann-json3-dev)
    # The prefix's time-zone records are made from the IANA database and CLDR's mapping.
    command -v python3 >/dev/null || missing+=(python3)
    # The data files were checked against a tzdata release (data/cityzones.txt names it);
    # an older one is upgraded, so that the checks and the records agree with the data.
    local tz_have tz_want
    tz_have=$(sed -n '1s/^# *version *//p' /usr/share/zoneinfo/tzdata.zi 2>/dev/null)
    tz_want=$(sed -n 's/.*checked against tzdata \([0-9]*[a-z]*\).*/\1/p' "$TARVIX_ROOT/data/cityzones.txt" 2>/dev/null | head -1)
    if [ -z "$tz_have" ] || { [ -n "$tz_want" ] && [[ "$tz_have" < "$tz_want" ]]; }; then
        missing+=(tzdata)
    fi
    [ -f /usr/share/unicode/cldr/common/supplemental/windowsZones.xml ] || missing+=(unicode-cldr-core)
    local arch
    for arch in "${arches[@]}"; do
        case "$arch" in
            x86_64)
                command -v x86_64-w64-mingw32-g++-posix >/dev/null || missing+=(mingw-w64 g++-mingw-w64-x86-64-posix)
                [ -x "$TARVIX_WINE64" ] || missing+=(wine64)
                ;;
            i686)
                command -v i686-w64-mingw32-g++-posix >/dev/null || missing+=(mingw-w64 g++-mingw-w64-i686-posix)
                [ -x "$TARVIX_WINE32" ] || missing+=(wine32:i386)
                ;;
        esac
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "missing packages: ${missing[*]} (run as root, or install them)" >&2
        return 1
    fi
    echo "installing: ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    # 32-bit Wine comes from the i386 half of the archive.
    if [[ " ${missing[*]} " == *:i386* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
        dpkg --add-architecture i386
    fi
    apt-get update -qq >&2 && apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# What a prefix made now for the selected architecture is made for: its Wine
# architecture and the architectures of the programs it can run. A 64-bit prefix runs
# 32-bit programs too (WoW64) only when 32-bit Wine was there when it was made.
tarvix_prefix_kind() {
    if [ "$TARVIX_ARCH" = i686 ]; then
        echo "win32 i386"
    elif [ -x "$TARVIX_WINE32" ]; then
        echo "win64 i386 x86_64"
    else
        echo "win64 x86_64"
    fi
}

# Makes the prefix WINEPREFIX, as a 32-bit or a 64-bit Windows.
tarvix_make_prefix() {
    local winearch=${1%% *}
    mkdir -p "$WINEPREFIX"
    WINEARCH=$winearch wineboot -i >/dev/null 2>&1 || WINEARCH=$winearch wine wineboot -i >/dev/null 2>&1
    wineserver -w
    tarvix_link_wine_files
    echo "$1" > "$WINEPREFIX/.tarvix-kind"
}

# A new prefix holds a copy of each of Wine's own programs and libraries (1.3 GB for a
# 64-bit one); each copy still equal to Wine's installed file becomes a hard link to it,
# which leaves a prefix of a few hundred MB. A package upgrade replaces the installed
# files by new ones, so a linked copy keeps the bytes it had; where the prefix is on
# another file system than Wine the copies stay.
tarvix_link_wine_files() {
    local -A installed=()
    local file key size
    while IFS= read -r -d '' file; do
        size=$(stat -c %s "$file")
        installed["${file##*/}:$size"]+="$file"$'\n'
    done < <(find /usr/lib/*/wine/*-windows /usr/lib/wine/*-windows -maxdepth 1 -type f -print0 2>/dev/null)
    [ ${#installed[@]} -gt 0 ] || return 0
    local candidate
    while IFS= read -r -d '' file; do
        size=$(stat -c %s "$file")
        key="${file##*/}:$size"
        [ -n "${installed[$key]:-}" ] || continue
        while IFS= read -r candidate; do
            [ -n "$candidate" ] || continue
            if cmp -s "$candidate" "$file"; then
                ln -f "$candidate" "$file.link" 2>/dev/null && mv -f "$file.link" "$file"
                break
            fi
        done <<<"${installed[$key]}"
    done < <(find "$WINEPREFIX/drive_c" -type f -size +16k -links 1 -print0)
}

# Makes one of the project's own prefixes again. The host's calendar (its data folder)
# is carried over from the prefix made before; nothing else is.
tarvix_remake_prefix() {
    local old=""
    if [ -e "$WINEPREFIX" ]; then
        wineserver -w
        old="$WINEPREFIX.old.$$"
        mv "$WINEPREFIX" "$old"
    fi
    tarvix_make_prefix "$1"
    [ -n "$old" ] || return 0
    local data
    while IFS= read -r -d '' data; do
        mkdir -p "$WINEPREFIX/$(dirname "$data")"
        cp -a "$old/$data" "$WINEPREFIX/$(dirname "$data")/"
    done < <(cd "$old" && find drive_c/users -mindepth 4 -maxdepth 4 -path '*/AppData/Roaming/Tarvix PIM Host' -print0 2>/dev/null)
    rm -rf "$old"
}

# Selects the Wine prefix: WINEPREFIX when set, else the project's own under the build
# folder, created on first use with the null graphics driver when there is no display.
# The project's own prefixes are made again when they were made for other Wine
# architectures: a 64-bit prefix made before 32-bit Wine was installed runs no program
# at all once it is ("could not load kernel32.dll").
tarvix_prefix() {
    export WINEDEBUG=${WINEDEBUG:--all}
    export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
    if [ -z "${WINEPREFIX:-}" ]; then
        export WINEPREFIX="$TARVIX_BUILD/wineprefix"
    fi
    local kind
    kind=$(tarvix_prefix_kind)
    if [[ "$WINEPREFIX" == "$TARVIX_BUILD"/* ]]; then
        if [ "$(cat "$WINEPREFIX/.tarvix-kind" 2>/dev/null)" != "$kind" ]; then
            tarvix_remake_prefix "$kind"
        fi
    elif [ ! -f "$WINEPREFIX/system.reg" ]; then
        tarvix_make_prefix "$kind"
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
    tarvix_zone_records
}

# What the prefix's zone records were made from: the tzdata release, the year whose rule
# is each TZI, and the generator.
tarvix_zone_records_source() {
    local version
    version=$(sed -n '1s/^# *version *//p' /usr/share/zoneinfo/tzdata.zi 2>/dev/null)
    echo "tzdata ${version:-unknown} year $(date -u +%Y) generator $(cat "$TARVIX_ROOT/scripts/gen-zone-records" \
        "$TARVIX_ROOT/scripts/zonerecords.py" | sha1sum | cut -c1-12)"
}

# Writes the platform's time-zone records of WINEPREFIX again from the installed IANA
# database (scripts/gen-zone-records), in one regedit run; only when they were made from
# something else, or always with "force".
tarvix_zone_records() {
    local source
    source=$(tarvix_zone_records_source)
    if [ "${1:-}" != force ] && [ "$(cat "$WINEPREFIX/.tarvix-zones" 2>/dev/null)" = "$source" ]; then
        return 0
    fi
    local reg="$WINEPREFIX/tarvix-zones.reg"
    wineserver -w
    "$TARVIX_ROOT/scripts/gen-zone-records" --prefix "$WINEPREFIX" --out "$reg" 2>/dev/null || {
        echo "could not make the time-zone records of $WINEPREFIX (scripts/gen-zone-records)" >&2
        return 1
    }
    if ! "$TARVIX_WINE" regedit /S "Z:${reg//\//\\}" >/dev/null 2>&1; then
        echo "could not write the time-zone records into $WINEPREFIX" >&2
        rm -f "$reg"
        return 1
    fi
    wineserver -w
    rm -f "$reg"
    echo "$source" > "$WINEPREFIX/.tarvix-zones"
}

# Starts a Wine session in WINEPREFIX when none is running, with its services and desktop
# started now on /dev/null: the first program of a session starts them, and they keep its
# streams open until the session ends, seconds after that program, which a caller reading
# those streams would wait for. Debian's wineserver ends a session as soon as its last
# program exits; PERSIST seconds keeps it that much longer, and none keeps it until
# tarvix_end_session. A session already running is used as it is, and left running.
tarvix_begin_session() {
    tarvix_own_session=false
    wineserver "-p${1:-}" </dev/null >/dev/null 2>&1 || return 0
    tarvix_own_session=true
    "$TARVIX_WINE" cmd /c exit </dev/null >/dev/null 2>&1 || true
}

# Ends the session that tarvix_begin_session started, if it started one.
tarvix_end_session() {
    if [ "${tarvix_own_session:-false}" = true ]; then
        wineserver -k >/dev/null 2>&1 || true
        tarvix_own_session=false
    fi
}

# The hosts of a mixed load, for scripts/queueload and scripts/killloop --mixed: this
# architecture's in the selected prefix; the same in a Wine server of its own (another
# TMPDIR, where Debian's Wine keeps its servers); and the other architecture's in its own
# prefix, when it is built. Fills the arrays mixed_arch, mixed_build, mixed_prefix and
# mixed_tmp; the TMPDIRs are made in the folder given.
tarvix_mixed_hosts() {
    local scratch=$1 other=i686 found
    [ "$TARVIX_ARCH" = i686 ] && other=x86_64
    mkdir -p "$scratch/server-b" "$scratch/server-c"
    mixed_arch=("$TARVIX_ARCH" "$TARVIX_ARCH")
    mixed_build=("$TARVIX_BUILD" "$TARVIX_BUILD")
    mixed_prefix=("$WINEPREFIX" "$WINEPREFIX")
    mixed_tmp=("${TMPDIR:-/tmp}" "$scratch/server-b")
    # In a subshell: the other architecture's prefix is made (when it must be) without
    # changing this one's selection.
    if found=$(tarvix_use_arch "$other" && [ -f "$TARVIX_BUILD/bin/pimhost.exe" ] && unset WINEPREFIX &&
        tarvix_prefix >/dev/null 2>&1 && echo "$TARVIX_BUILD|$WINEPREFIX"); then
        mixed_arch+=("$other")
        mixed_build+=("${found%%|*}")
        mixed_prefix+=("${found#*|}")
        mixed_tmp+=("$scratch/server-c")
    else
        echo "the $other build is not there: the load mixes two Wine servers of one prefix" >&2
    fi
}

# The Wine loader of an architecture.
tarvix_loader_of() {
    local loader=$TARVIX_WINE32
    [ "$1" = x86_64 ] && loader=$TARVIX_WINE64
    [ -x "$loader" ] && echo "$loader" || echo wine
}
