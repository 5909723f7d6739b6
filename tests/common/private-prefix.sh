# Sourced by the shell tests that start Wine servers of their own.
#
# private_prefix FROM TO: a prefix of its own at TO, made from the prefix FROM in a moment:
# FROM's registry files copied, its drive C: shared. A Wine server holds the registry it
# read at its start and writes it back when it ends, over what another server of the same
# prefix wrote there meanwhile; a test's own servers on the suite's prefix would so put
# back settings that other tests had changed since.
private_prefix() {
    local from=$1 to=$2
    mkdir -p "$to"
    cp "$from"/system.reg "$from"/user.reg "$from"/userdef.reg "$from"/.update-timestamp "$from"/.tarvix-* "$to"/ \
        2>/dev/null
    ln -s "$from/drive_c" "$to/drive_c"
    cp -a "$from/dosdevices" "$to/"
}
