#!/usr/bin/env bash
# scripts/pimhost exits with the host's own status when the host finished, and non-zero
# with a message when it did not, even where Wine reports 0.
#   check-pimhost.sh FAKE_HOST_EXE      (run by CTest; TARVIX_TEST_BUILD is the build folder)
set -u
fake=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${TARVIX_TEST_BUILD:?}
export WINEPREFIX=${WINEPREFIX:-$build/wineprefix-test}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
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
exit $failed
