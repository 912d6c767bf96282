#!/usr/bin/env bash
# Makes the .deb packages from an already built tree with CPack (CPack only
# installs; nothing is compiled), then checks them the way a Debian
# maintainer would: the files each package must hold and that no two hold
# the same file, the version and dependencies, lintian without errors, and
# every program's --version run from the packages extracted into a
# temporary root (no system install).
#   deb_test.sh BUILD_DIR VERSION "DESKTOP_PROGRAMS"
# DESKTOP_PROGRAMS is a CMake list ("Tabulo;xv2view") or names separated by spaces.
# Exit 77 (skipped) when a tool is missing.
set -uo pipefail
build=$1 version=$2
IFS='; ' read -ra desktop_programs <<<"${3:-}"
missing=()
for tool in cpack dpkg-deb dpkg-shlibdeps file lintian; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
if ((${#missing[@]})); then
    echo "SKIP: not installed: ${missing[*]} (scripts/setup installs them)"
    exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/xv-deb.$$.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    ((failures++))
}

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    exit 1
fi
arch=$(dpkg --print-architecture)
cli_deb=$work/out/xvtools_${version}_$arch.deb
desktop_deb=$work/out/xvtools-desktop_${version}_$arch.deb
debs=("$cli_deb")
((${#desktop_programs[@]})) && debs+=("$desktop_deb")
for deb in "${debs[@]}"; do
    [[ -f $deb ]] || { ls "$work/out"; fail "no ${deb##*/}"; exit 1; }
done

# --- contents -----------------------------------------------------------------
files() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ { sub(/ -> .*/, ""); print $NF }' | sort; }
files "$cli_deb" >"$work/cli.list"
expect_in() {
    local list=$1
    shift
    local path
    for path in "$@"; do
        grep -qx -- "./$path" "$work/$list.list" || fail "$list package lacks /$path"
    done
}
expect_in cli usr/bin/keyindex usr/bin/linepack usr/bin/xv2tool \
    usr/share/man/man1/keyindex.1.gz usr/share/man/man1/linepack.1.gz \
    usr/share/man/man1/xv2tool.1.gz usr/share/man/man5/xv1.5.gz usr/share/man/man5/xv2.5.gz \
    usr/share/bash-completion/completions/keyindex \
    usr/share/bash-completion/completions/linepack \
    usr/share/bash-completion/completions/xv2tool \
    usr/share/mime/packages/xvtools.xml \
    usr/share/doc/xvtools/copyright usr/share/doc/xvtools/changelog.gz \
    usr/share/doc/xvtools/README.md usr/share/doc/xvtools/docs/xv2-format.md \
    usr/share/doc/xvtools/docs/xv1-format.md
if ((${#desktop_programs[@]})); then
    files "$desktop_deb" >"$work/desktop.list"
    for program in "${desktop_programs[@]}"; do
        expect_in desktop "usr/bin/$program" "usr/share/man/man1/$program.1.gz" \
            "usr/share/bash-completion/completions/$program" \
            "usr/share/metainfo/org.xvtools.$program.metainfo.xml"
    done
    expect_in desktop usr/share/doc/xvtools-desktop/copyright \
        usr/share/doc/xvtools-desktop/changelog.gz
    # Each program's menu entry and icon.
    for program in "${desktop_programs[@]}"; do
        grep -q "^\./usr/share/applications/.*${program,,}.*\.desktop$" "$work/desktop.list" ||
            fail "desktop package lacks the .desktop file of $program"
        grep -q "^\./usr/share/icons/hicolor/.*/apps/.*${program,,}.*\.png$" "$work/desktop.list" ||
            fail "desktop package lacks the icon of $program"
    done
    # dpkg refuses to install two packages that hold the same file.
    shared=$(comm -12 "$work/cli.list" "$work/desktop.list")
    [[ -z $shared ]] || fail "files in both packages: $shared"
    # No Qt program in the command-line package.
    grep -qx './usr/bin/Tabulo' "$work/cli.list" && fail "Tabulo in the command-line package"
fi
grep -v '^\./usr/' "$work"/*.list && fail "files outside /usr"

# --- control fields -----------------------------------------------------------
for deb in "${debs[@]}"; do
    [[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "${deb##*/}: version is not $version"
    # Worked out by dpkg-shlibdeps: every program needs the C library.
    dpkg-deb -f "$deb" Depends | grep -q 'libc6 (>=' || fail "${deb##*/}: no libc6 dependency"
done
if ((${#desktop_programs[@]})); then
    dpkg-deb -f "$desktop_deb" Depends | grep -q "xvtools (= $version)" ||
        fail "xvtools-desktop does not depend on xvtools (= $version)"
    dpkg-deb -f "$cli_deb" Depends | grep -qi 'qt' && fail "xvtools depends on Qt"
fi

# --- lintian --------------------------------------------------------------------
# Errors fail the test; warnings are shown (fix or override them with a reason).
if ! lintian --fail-on error --allow-root --tag-display-limit 0 "${debs[@]}" >"$work/lintian.log" 2>&1; then
    cat "$work/lintian.log"
    fail "lintian reports errors"
elif [[ -s $work/lintian.log ]]; then
    echo "lintian:"
    cat "$work/lintian.log"
fi

# --- the programs, extracted ------------------------------------------------------
for deb in "${debs[@]}"; do dpkg -x "$deb" "$work/root"; done
for program in keyindex linepack xv2tool "${desktop_programs[@]}"; do
    out=$(QT_QPA_PLATFORM=offscreen "$work/root/usr/bin/$program" --version 2>&1)
    status=$?
    if ((status != 0)) || [[ $out != "$program ${version%.*}"* ]]; then
        fail "$program --version: status $status, '$out'"
    fi
done

# Every file a man page sends the reader to is installed.
for page in "$work"/root/usr/share/man/man*/*.gz; do
    for path in $(zcat "$page" | sed 's/\\&//g' | grep -o '/usr/share/doc/[A-Za-z0-9_./-]*' | sed 's:[./]*$::'); do
        [[ -e $work/root$path ]] || fail "${page##*/} names $path, which is not installed"
    done
done

((failures == 0)) || exit 1
echo "deb: ${debs[*]##*/} hold what they must, lintian finds no error, the programs run"
