#!/usr/bin/env bash
# Formats every man page with all of groff's warnings on, and through man
# with its warnings; any warning fails the test.
#   man_pages_test.sh PAGE...
# Exit 77 (skipped) without groff.
set -uo pipefail
if ! command -v groff >/dev/null; then
    echo "SKIP: groff is not installed"
    exit 77
fi
failures=0
for page in "$@"; do
    warnings=$(LC_ALL=C.UTF-8 groff -ww -man -Tutf8 -z "$page" 2>&1)
    if command -v man >/dev/null; then
        warnings+=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
    fi
    if [[ -n $warnings ]]; then
        echo "FAIL: ${page##*/}:"
        echo "$warnings"
        ((failures++))
    fi
    # Every page names the others and states what it returns.
    for section in NAME SYNOPSIS DESCRIPTION "SEE ALSO"; do
        [[ ${page##*.} == 5 && $section == SYNOPSIS ]] && continue
        if ! grep -q "^\.SH $section\$" "$page"; then
            echo "FAIL: ${page##*/} has no $section section"
            ((failures++))
        fi
    done
    if [[ ${page##*.} == 1 ]] && ! grep -q '^\.SH EXIT STATUS$' "$page"; then
        echo "FAIL: ${page##*/} has no EXIT STATUS section"
        ((failures++))
    fi
done
((failures == 0)) || exit 1
echo "man pages: $# pages without warnings"
