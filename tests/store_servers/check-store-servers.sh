#!/usr/bin/env bash
# Hosts of different Wine servers on one store, started together: two servers of one prefix
# (two TMPDIRs) and a host of another prefix, of the other architecture where its build is
# there. Every add is kept, no identifier is handed out twice, nothing is left beside the
# store; and a correction whose appointment another program edits while the dialog is open
# fails and keeps that edit.
#   check-store-servers.sh BUILD ARCH     (run by CTest)
set -u
build=$1
arch=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/tests/common/private-prefix.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A host that ended early leaves its keys unread: that is a failure to report, not a signal.
trap '' PIPE
failed=0
fail() {
    echo "FAILED: $*" >&2
    failed=1
}

# The hosts: NAME BUILD ARCH PREFIX TMPDIR, one a line. Their prefixes are copies of the
# test prefixes, so that what their servers write back when they end is nobody else's.
if [ "$arch" = i686 ]; then other_arch=x86_64 other=$root/build; else other_arch=i686 other=$root/build-i686; fi
mkdir -p "$work/tmp-a" "$work/tmp-b" "$work/tmp-c"
private_prefix "$build/wineprefix-test" "$work/prefix-ab"
hosts=("a|$build|$arch|$work/prefix-ab|$work/tmp-a" "b|$build|$arch|$work/prefix-ab|$work/tmp-b")
if [ -f "$other/bin/pimhost.exe" ] && [ -f "$other/wineprefix-test/system.reg" ]; then
    private_prefix "$other/wineprefix-test" "$work/prefix-c"
    hosts+=("c|$other|$other_arch|$work/prefix-c|$work/tmp-c")
else
    echo "the $other_arch build or its test prefix is not there: the third host is of a second $arch prefix" >&2
    private_prefix "$build/wineprefix-test" "$work/prefix-c"
    hosts+=("c|$build|$arch|$work/prefix-c|$work/tmp-c")
fi

# pimhost_as HOST WORDS...: scripts/pimhost as that host runs it.
pimhost_as() {
    local name build_dir host_arch prefix tmp
    IFS='|' read -r name build_dir host_arch prefix tmp <<<"$1"
    shift
    env -u DISPLAY TARVIX_BUILD="$build_dir" TARVIX_ARCH="$host_arch" WINEPREFIX="$prefix" TMPDIR="$tmp" \
        "$root/scripts/pimhost" --store "$work/store/calendar.json" "$@"
}

mkdir -p "$work/store"
# Each host once alone first: a prefix made now is not part of the race.
for host in "${hosts[@]}"; do
    pimhost_as "$host" list >/dev/null 2>"$work/first.err" || { fail "${host%%|*} cannot start"; cat "$work/first.err" >&2; }
done

echo "hosts: ${hosts[*]}"
adds=8
for host in "${hosts[@]}"; do
    for ((i = 1; i <= adds; i++)); do
        pimhost_as "$host" add --subject "${host%%|*} $i" --start "2024-04-01 10:00" \
            >"$work/out-${host%%|*}-$i" 2>"$work/err-${host%%|*}-$i" &
    done
done
statuses=0
for job in $(jobs -p); do wait "$job" || statuses=$((statuses + 1)); done
[ "$statuses" -eq 0 ] || { fail "$statuses adds failed"; cat "$work"/err-* >&2; }
printed=$(cat "$work"/out-* | sort | uniq -d)
[ -z "$printed" ] || fail "identifiers handed out twice: $printed"
listed=$(pimhost_as "${hosts[0]}" list --json)
for host in "${hosts[@]}"; do
    for ((i = 1; i <= adds; i++)); do
        found=$(grep -c "\"subject\":\"${host%%|*} $i\"" <<<"$listed")
        [ "$found" = 1 ] || fail "the add '${host%%|*} $i' is in the store $found times"
    done
done
[ "$(ls -A "$work/store")" = calendar.json ] || fail "left beside the store: $(ls -A "$work/store")"

# A correction in one prefix while the store is edited by hand (the revision kept) from
# outside: the add-in says "Failed to change appointment" and the edit stays.
# It begins from nothing remembered, whatever the copied registry held.
pimhost_as "${hosts[2]}" settings --reset >/dev/null 2>"$work/reset.err" || fail "settings --reset: $(cat "$work/reset.err")"
python3 - "$work/store/calendar.json" <<'PY'
import json, sys
path = sys.argv[1]
store = json.load(open(path))
store["appointments"][0].update(subject="Call with Tokyo", location="Office")
json.dump(store, open(path, "w"), indent=2)
PY
mkfifo "$work/keys"
pimhost_as "${hosts[2]}" run --ui console 1 <"$work/keys" >"$work/run.out" 2>"$work/run.err" &
run_pid=$!
exec 3>"$work/keys"
for ((tries = 0; tries < 600; tries++)); do
    grep -q "=== Tarvix ===" "$work/run.out" 2>/dev/null && break
    sleep 0.1
done
grep -q "=== Tarvix ===" "$work/run.out" || fail "the dialog was not shown: $(cat "$work/run.out" "$work/run.err")"
sleep 0.2
python3 - "$work/store/calendar.json" <<'PY'
import json, sys
path = sys.argv[1]
store = json.load(open(path))
store["appointments"][0]["location"] = "Room 5 (moved)"
json.dump(store, open(path, "w"), indent=2)
PY
# Tokyo, then Tab to OK and press it; answer the message; Esc leaves the dialog. The keys
# go in steps, each after the screen of the one before, so that none reaches a window
# that is not there yet.
await() {
    local tries
    for ((tries = 0; tries < 600; tries++)); do
        grep -q "$1" "$work/run.out" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}
printf 'tokyo' >&3
await "Find: tokyo" || fail "the console view did not take the search: $(cat "$work/run.out")"
printf '\r\t\r' >&3
# The message box is drawn in place, so its text is not searchable before the end.
sleep 1.5
printf '\r' >&3
sleep 0.5
printf '\033' >&3
exec 3>&-
wait "$run_pid"
run_status=$?
[ "$run_status" -eq 2 ] || fail "the correction exited $run_status, not 2"
grep -q "Failed to change appointment" "$work/run.out" || fail "no \"Failed to change appointment\": $(cat "$work/run.out")"
location=$(pimhost_as "${hosts[0]}" show 1 | python3 -c 'import json, sys; print(json.load(sys.stdin)["location"])')
[ "$location" = "Room 5 (moved)" ] || fail "the edit made by hand is lost: the location is '$location'"
exit $failed
