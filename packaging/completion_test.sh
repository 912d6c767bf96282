#!/usr/bin/env bash
# Runs the bash completion functions on a few command lines in a folder of
# sample files and compares the words offered with the expected ones.
#   completion_test.sh COMPLETION_FILE
# Exit 77 (skipped) without bash-completion.
set -uo pipefail
completion_file=$1
framework=/usr/share/bash-completion/bash_completion
if [[ ! -r $framework ]]; then
    echo "SKIP: bash-completion is not installed ($framework)"
    exit 77
fi
# bash_completion reads unset variables and returns non-zero on purpose.
set +u
# shellcheck source=/dev/null
source "$framework"
# shellcheck source=/dev/null
source "$completion_file"

work=$(mktemp -d "${TMPDIR:-/tmp}/xv-completion.$$.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir dicts
touch words.xv1 words.xv2 wide.xv1 pl.en.xv1 notes.txt lexon.mdb lexon.accdb dicts/de.xv1 .hidden.xv1

failures=0
# expect "COMMAND LINE" "EXPECTED WORDS": the words offered for the last word
# of the line (an empty last word when the line ends in a space), sorted.
expect() {
    local line=$1 want=$2
    local -a COMP_WORDS COMPREPLY=()
    read -ra COMP_WORDS <<<"$line"
    [[ $line == *' ' ]] && COMP_WORDS+=("")
    local COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) COMP_LINE=$line COMP_POINT=${#line}
    local function
    function=$(complete -p "${COMP_WORDS[0]}" | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
    "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | xargs)
    if [[ $got != "$want" ]]; then
        echo "FAIL: '$line' offers '$got', expected '$want'"
        ((failures++))
    fi
}

# keyindex: options first, then label / base-name pairs; base names of .xv1
# files whose name has one dot (keyindex cuts at the first one that does not
# start the name), and folders.
expect "keyindex --" "-- --help --no-sync --version"
expect "keyindex PL --" ""
expect "keyindex PL " ".hidden dicts wide words"
expect "keyindex PL w" "wide words"
expect "keyindex PL dicts/" "dicts/de"
expect "keyindex PL words " ""
expect "keyindex PL words DE wo" "words"
expect "keyindex --no-sync PL wi" "wide"
expect "keyindex -- --no-sync w" "wide words"
# linepack: any input, a .xv1 output.
expect "linepack --f" "--from-utf8"
expect "linepack n" "notes.txt"
expect "linepack notes.txt " ".hidden.xv1 dicts pl.en.xv1 wide.xv1 words.xv1"
expect "linepack notes.txt a b " ""
# xv2tool: a command, then .xv2 files; unpack writes a .xv1.
expect "xv2tool " "--help --version diff info lookup unpack verify"
expect "xv2tool verify " "dicts words.xv2"
expect "xv2tool lookup --" "-- --help --prefix --raw --word"
expect "xv2tool lookup --word k" ""
expect "xv2tool lookup --word kot w" "words.xv2"
expect "xv2tool unpack words.xv2 w" "wide.xv1 words.xv1"
# Tabulo: the database, then the output, as options or positionals.
expect "Tabulo --db " "dicts lexon.accdb lexon.mdb"
expect "Tabulo --db lexon.mdb --out w" "wide.xv1 words.xv1"
expect "Tabulo --db lexon.mdb -" "-- --db --help --out --sort --verbose --version"
expect "Tabulo --db lexon.csv --sort " "general polish"
expect "Tabulo lexon.mdb w" "wide.xv1 words.xv1"
# xv2view: one dictionary, or a source.
expect "xv2view w" "wide.xv1 words.xv1 words.xv2"
expect "xv2view l" "lexon.accdb lexon.mdb"
expect "xv2view n" "notes.txt"
expect "xv2view --" "-- --help --version"
expect "xv2view words.xv2 " ""

((failures == 0)) || exit 1
echo "completion: all command lines offer the expected words"
