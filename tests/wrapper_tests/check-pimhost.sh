#!/usr/bin/env bash
# scripts/pimhost exits with the host's own status when the host finished, and non-zero
# with a message when it did not, even where Wine reports 0 or its wineserver was killed.
# And what only the Unix side can set up: a store behind a symbolic link, export through
# one to the store, and a full disk for the export and for TMPDIR.
#   check-pimhost.sh FAKE_HOST_EXE      (run by CTest; TARVIX_TEST_BUILD is the build folder)
set -u
fake=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/tests/common/private-prefix.sh"
build=${TARVIX_TEST_BUILD:?}
export WINEPREFIX=${WINEPREFIX:-$build/wineprefix-test}
work=$(mktemp -d)
# The small disk is unmounted once nothing uses it any more: a Wine process of the last
# command there may take a moment to end.
unmount_disk() {
    mountpoint -q "$work/disk" 2>/dev/null || return 0
    local tries
    for ((tries = 0; tries < 50; tries++)); do
        umount "$work/disk" 2>/dev/null && return 0
        sleep 0.2
    done
    umount -l "$work/disk"
}
trap 'unmount_disk; rm -rf "$work"' EXIT
failed=0

# expect STATUS STDERR-PART -- COMMAND...: the exit status and a part of standard error.
expect() {
    local want=$1 says=$2
    shift 3
    "$@" >"$work/out" 2>"$work/err" </dev/null
    local got=$?
    if [ "$got" -ne "$want" ] || { [ -n "$says" ] && ! grep -qF -- "$says" "$work/err"; }; then
        echo "FAILED: $* exited $got (expected $want), standard error:" >&2
        cat "$work/err" >&2
        failed=1
    fi
}

# The real host reports what it did.
expect 0 "" -- env TARVIX_BUILD="$build" TMPDIR="$work" "$root/scripts/pimhost" --store "$work/cal.json" add --subject Call \
    --start "2024-03-05 09:00"
expect 2 "no appointment with identifier 99" -- env TARVIX_BUILD="$build" TMPDIR="$work" "$root/scripts/pimhost" \
    --store "$work/cal.json" show 99
ls "$work" | grep -q '^pimhost-status' && { echo "FAILED: a status file was left" >&2; failed=1; }

# A host that Wine ended before it finished: with Wine reporting 0, and with its own code.
mkdir -p "$work/fake/bin"
cp "$fake" "$work/fake/bin/pimhost.exe"
expect 1 "pimhost: the host did not finish: Wine ended it (status 0) before it reported a result" -- \
    env TARVIX_BUILD="$work/fake" TMPDIR="$work" "$root/scripts/pimhost" --store "$work/cal.json" add 0
expect 5 "Wine ended it (status 5)" -- env TARVIX_BUILD="$work/fake" TMPDIR="$work" "$root/scripts/pimhost" 5
ls "$work" | grep -q '^pimhost-status' && { echo "FAILED: a status file was left" >&2; failed=1; }

# export refuses to write over the store through a symbolic link to it.
ln -s "$work/cal.json" "$work/link.ics"
before=$(cat "$work/cal.json")
expect 2 "is the store itself; choose another file" -- env TARVIX_BUILD="$build" TMPDIR="$work" \
    "$root/scripts/pimhost" --store "$work/cal.json" export "$work/link.ics"
[ "$(cat "$work/cal.json")" = "$before" ] && [ -L "$work/link.ics" ] ||
    { echo "FAILED: export through a link changed the store" >&2; failed=1; }

# A store behind a symbolic link stays one store: the link stays a link, the file it
# leads to takes every change.
mkdir -p "$work/real"
expect 0 "" -- env TARVIX_BUILD="$build" TMPDIR="$work" "$root/scripts/pimhost" --store "$work/real/cal.json" add \
    --subject "Behind the link" --start "2024-03-06 09:00"
ln -s "$work/real/cal.json" "$work/link.json"
expect 0 "" -- env TARVIX_BUILD="$build" TMPDIR="$work" "$root/scripts/pimhost" --store "$work/link.json" edit 1 \
    --location "Room 2"
[ -L "$work/link.json" ] || { echo "FAILED: the link to the store was replaced by a file" >&2; failed=1; }
grep -q '"location": "Room 2"' "$work/real/cal.json" ||
    { echo "FAILED: the store behind the link did not take the change" >&2; failed=1; }
[ "$(ls -A "$work/real")" = cal.json ] || { echo "FAILED: left beside the store: $(ls -A "$work/real")" >&2; failed=1; }

# The transcript of a run refuses the store named through a linked folder, and the store
# keeps every byte.
ln -s "$work/real" "$work/real-link"
printf 'press Cancel\n' >"$work/cancel.txt"
before=$(cat "$work/real/cal.json")
expect 2 "--transcript names the store itself" -- env TARVIX_BUILD="$build" TMPDIR="$work" "$root/scripts/pimhost" \
    --store "$work/real/cal.json" run --script "$work/cancel.txt" --transcript "$work/real-link/cal.json" 1
[ "$(cat "$work/real/cal.json")" = "$before" ] || { echo "FAILED: the transcript wrote over the store" >&2; failed=1; }

# A wineserver killed during a run ends the host and this script within seconds, with a
# message. The run has a Wine server of its own (its own TMPDIR), which alone is killed.
mkdir -p "$work/own-server"
mkfifo "$work/keys"
env TARVIX_BUILD="$build" TMPDIR="$work/own-server" "$root/scripts/pimhost" --store "$work/link.json" run \
    --ui console 1 <"$work/keys" >"$work/run.out" 2>"$work/run.err" &
run_pid=$!
exec 3>"$work/keys"
for ((tries = 0; tries < 600; tries++)); do
    grep -q "=== Tarvix ===" "$work/run.out" 2>/dev/null && break
    sleep 0.1
done
server_name=$(printf 'server-%x-%x' "$(stat -c %d "$WINEPREFIX")" "$(stat -c %i "$WINEPREFIX")")
# servers_in TMPDIR SERVER_NAME: every process working in that server folder of the
# TMPDIR: its server, and any second one that was started beside it and waits for its lock.
servers_in() {
    local dir
    for dir in /proc/[0-9]*; do
        [[ "$(readlink "$dir/cwd" 2>/dev/null)" == "$1/"*/"$2" ]] && echo "${dir#/proc/}"
    done
}
# processes_of TMPDIR: every process started with that TMPDIR.
processes_of() {
    local dir
    for dir in /proc/[0-9]*; do
        tr '\0' '\n' 2>/dev/null <"$dir/environ" | grep -qx "TMPDIR=$1" && echo "${dir#/proc/}"
    done
}
own_servers() { servers_in "$work/own-server" "$server_name"; }
servers=$(own_servers)
if [ -z "$servers" ]; then
    echo "FAILED: the run's own wineserver was not found: $(cat "$work/run.out" "$work/run.err")" >&2
    failed=1
    kill "$run_pid" 2>/dev/null
else
    # shellcheck disable=SC2086
    kill -KILL $servers
    for ((tries = 0; tries < 200; tries++)); do
        kill -0 "$run_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$run_pid" 2>/dev/null; then
        echo "FAILED: the run still waits 20 s after its wineserver was killed" \
            "(killed: $(echo $servers); working in its folder now: $(echo $(own_servers)))" >&2
        failed=1
        kill "$run_pid" 2>/dev/null
    fi
fi
wait "$run_pid"
run_status=$?
exec 3>&-
# The services the killed server had started are left without it: this test's own, ended.
for pid in $(processes_of "$work/own-server"); do kill -KILL "$pid" 2>/dev/null; done
[ "$run_status" -ne 0 ] || { echo "FAILED: the run whose wineserver was killed exited 0" >&2; failed=1; }
grep -qF "pimhost: the host did not finish: the prefix's wineserver ended during the command" "$work/run.err" ||
    { echo "FAILED: no message for the killed wineserver: $(cat "$work/run.err")" >&2; failed=1; }

# settings: once the command says done, the prefix's files hold the change, so that a
# wineserver killed a second later loses nothing: with the server ending after the
# command, and with another program keeping it (Wine writes its registry every 30 s
# then). In a prefix of its own, whose servers alone are killed: the test prefix's
# registry files, its drive C: shared.
own_prefix=$work/settings-prefix
own_tmp=$work/settings-tmp
mkdir -p "$own_tmp"
private_prefix "$WINEPREFIX" "$own_prefix"
own_server_name=$(printf 'server-%x-%x' "$(stat -c %d "$own_prefix")" "$(stat -c %i "$own_prefix")")
# The prefix's server of that TMPDIR, or nothing.
own_server() { servers_in "$own_tmp" "$own_server_name"; }
# Every process of that TMPDIR, the server first.
end_own_processes() {
    local pid
    for pid in $(own_server) $(processes_of "$own_tmp"); do kill -KILL "$pid" 2>/dev/null; done
    sleep 0.5
}
# Whether a host of that TMPDIR runs.
own_host_running() {
    local pid
    for pid in $(processes_of "$own_tmp"); do
        grep -qa pimhost.exe 2>/dev/null "/proc/$pid/cmdline" && return 0
    done
    return 1
}
own_pimhost() { env TARVIX_BUILD="$build" TMPDIR="$own_tmp" WINEPREFIX="$own_prefix" "$root/scripts/pimhost" "$@"; }
for round in "none on" "ping off"; do
    read -r holder value <<<"$round"
    {
        if [ "$holder" = ping ]; then
            (env TMPDIR="$own_tmp" WINEPREFIX="$own_prefix" WINEDEBUG=-all wine ping -n 120 127.0.0.1 >/dev/null 2>&1 &)
            for ((tries = 0; tries < 100; tries++)); do [ -n "$(own_server)" ] && break; sleep 0.1; done
        fi
        begun=$SECONDS
        expect 0 "" -- own_pimhost settings --auto-dst "$value"
        took=$((SECONDS - begun))
        sleep 1
        end_own_processes
        own_pimhost settings >"$work/settings.out" 2>&1
        grep -q "^  AutoDST     AutoDST     $value\$" "$work/settings.out" || {
            echo "FAILED: AutoDST $value, with $holder holding the server, was lost when the wineserver was killed" \
                "$took s after the command began: $(cat "$work/settings.out")" >&2
            failed=1
        }
        end_own_processes
    }
done

# A wineserver killed after the host made the change but before Wine wrote it: the change
# is lost, and the command says so instead of done.
(env TMPDIR="$own_tmp" WINEPREFIX="$own_prefix" WINEDEBUG=-all wine ping -n 120 127.0.0.1 >/dev/null 2>&1 &)
for ((tries = 0; tries < 100; tries++)); do [ -n "$(own_server)" ] && break; sleep 0.1; done
own_pimhost settings --auto-dst on >"$work/lost.out" 2>"$work/lost.err" </dev/null &
lost_pid=$!
# Once the host has told the change and ended, well before Wine's next write (30 s).
for ((tries = 0; tries < 300; tries++)); do
    grep -q "AutoDST: off" "$work/lost.out" && ! own_host_running && break
    sleep 0.1
done
for server in $(own_server); do kill -KILL "$server"; done
wait "$lost_pid"
lost_status=$?
[ "$lost_status" -eq 1 ] && grep -qF "the change is lost; run the command again" "$work/lost.err" || {
    echo "FAILED: a change lost with its wineserver exited $lost_status: $(cat "$work/lost.out" "$work/lost.err")" >&2
    failed=1
}
end_own_processes

# export onto a full disk names the cause, leaves the old file and no temporary. Only
# where a small file system can be mounted (as root, outside most containers).
disk="$work/disk"
mkdir -p "$disk"
if mount -t tmpfs -o size=64k tmpfs "$disk" 2>/dev/null; then
    # An event larger than the whole disk.
    printf '{"format": "tarvix-pim-store", "version": 1, "appointments": [{"oid": 1, "subject": "%s",
      "start": "2024-03-05 09:00", "end": "2024-03-05 10:00"}]}' "$(head -c 100000 /dev/zero | tr '\0' x)" \
        >"$work/large.json"
    printf 'old' >"$disk/out.ics"
    expect 2 "pimhost: cannot write $disk/out.ics: Disk full" -- env TARVIX_BUILD="$build" TMPDIR="$work" \
        "$root/scripts/pimhost" --store "$work/large.json" export "$disk/out.ics"
    grep -q Success "$work/err" && { echo "FAILED: a full disk reported as success" >&2; failed=1; }
    [ "$(cat "$disk/out.ics")" = old ] || { echo "FAILED: the old file was changed" >&2; failed=1; }
    [ "$(ls "$disk")" = out.ics ] || { echo "FAILED: left behind: $(ls "$disk")" >&2; failed=1; }

    # TMPDIR full: a change is not made when its status could not reach this script.
    head -c 1000000 /dev/zero >"$disk/filler" 2>/dev/null
    expect 1 "pimhost: nothing was done: there is no room for the host's status in $disk" -- \
        env TARVIX_BUILD="$build" TMPDIR="$disk" "$root/scripts/pimhost" --store "$work/elsewhere.json" add \
        --subject Lost --start "2024-03-05 09:00"
    [ ! -e "$work/elsewhere.json" ] || { echo "FAILED: a change was made with a full TMPDIR" >&2; failed=1; }
    unmount_disk
fi
exit $failed
