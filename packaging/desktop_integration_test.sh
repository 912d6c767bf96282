#!/usr/bin/env bash
# Installs a built tree (no rebuild) into a temporary root and checks its
# desktop integration: every .desktop file passes desktop-file-validate,
# every AppStream metainfo passes appstreamcli validate and names an
# installed .desktop file, the MIME types compile, and a key index file is
# recognised by its name and by its header's fixed words.
#   desktop_integration_test.sh BUILD_DIR [DESKTOP_PROGRAM...]
# Exit 77 (skipped) when a tool is missing.
set -uo pipefail
build=$1
shift
missing=()
for tool in desktop-file-validate appstreamcli update-mime-database; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
if ((${#missing[@]})); then
    echo "SKIP: not installed: ${missing[*]} (scripts/setup installs them)"
    exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/xv-desktop.$$.XXXXXX")
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/usr" >"$work/install.log" 2>&1 || {
    cat "$work/install.log"
    exit 1
}
share=$work/usr/share
failures=0
fail() {
    echo "FAIL: $*"
    ((failures++))
}

for entry in "$share"/applications/*.desktop; do
    [[ -e $entry ]] || continue
    desktop-file-validate "$entry" || fail "desktop-file-validate ${entry##*/}"
done
for program in "$@"; do
    entry=$(grep -l "^Exec=$program\b" "$share"/applications/*.desktop 2>/dev/null | head -1)
    [[ -n $entry ]] || fail "no .desktop file starts $program"
    [[ -n $(ls "$share"/metainfo/*."$program".metainfo.xml 2>/dev/null) ]] ||
        fail "no metainfo for $program"
done
# The viewer opens the dictionary files on a double-click.
viewer=$(grep -l '^Exec=xv2view\b' "$share"/applications/*.desktop 2>/dev/null | head -1)
if [[ -n $viewer ]]; then
    for type in application/x-xv2 application/x-xv1; do
        grep -q "^MimeType=.*$type;" "$viewer" || fail "${viewer##*/} does not open $type"
    done
fi

for metainfo in "$share"/metainfo/*.xml; do
    [[ -e $metainfo ]] || continue
    appstreamcli validate --no-net --pedantic "$metainfo" >"$work/validate.log" 2>&1 ||
        { cat "$work/validate.log"; fail "appstreamcli validate ${metainfo##*/}"; }
    desktop_id=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
    [[ -e $share/applications/$desktop_id ]] ||
        fail "${metainfo##*/} launches $desktop_id, which is not installed"
done

# The MIME types: compiled on their own, then asked through GIO where it is
# installed (GLib's answer is the one file managers use).
XDG_DATA_DIRS=$share update-mime-database "$share/mime" || fail "update-mime-database"
grep -qx 'application/x-xv2' "$share/mime/types" || fail "no type application/x-xv2"
grep -qx 'application/x-xv1' "$share/mime/types" || fail "no type application/x-xv1"
if command -v gio >/dev/null; then
    # A 76-byte header with 44 at offset 20 and 666 (0x029A) at offset 28.
    header() {
        head -c 20 /dev/zero
        printf '\x2c\0\0\0\0\0\0\0\x9a\x02\0\0'
        head -c 44 /dev/zero
    }
    header >"$work/sample.xv2"
    header >"$work/renamed.dat"
    printf 'not an index' >"$work/plain.dat"
    head -c 12 /dev/zero >"$work/words.xv1"
    content_type() {
        XDG_DATA_HOME=$share XDG_DATA_DIRS=$share:/usr/share \
            gio info -a standard::content-type "$1" | sed -n 's/.*standard::content-type: //p'
    }
    for pair in sample.xv2=application/x-xv2 renamed.dat=application/x-xv2 \
                words.xv1=application/x-xv1; do
        got=$(content_type "$work/${pair%%=*}")
        [[ $got == "${pair#*=}" ]] || fail "${pair%%=*} is $got, not ${pair#*=}"
    done
    got=$(content_type "$work/plain.dat")
    [[ $got != application/x-xv2 ]] || fail "a file without the header words is a key index"
else
    echo "note: gio not installed; MIME types checked by update-mime-database only"
fi

((failures == 0)) || exit 1
echo "desktop integration: desktop files, metainfo and MIME types valid"
