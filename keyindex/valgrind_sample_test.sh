#!/usr/bin/env bash
# keyindex under valgrind memcheck on the sample dictionary: linepack
# --from-utf8 examples/pl-en.txt, then keyindex on the result. Fails on any
# memcheck error or definite leak; exits 77 (skipped) without valgrind.
#   valgrind_sample_test.sh KEYINDEX LINEPACK SAMPLE.txt
set -euo pipefail
keyindex=$1 linepack=$2 sample=$3
if ! command -v valgrind >/dev/null; then
  echo "valgrind is not installed; skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$linepack" --from-utf8 "$sample" "$work/sample.xv1" >/dev/null
cd "$work"
valgrind --tool=memcheck --error-exitcode=99 --leak-check=full \
  --errors-for-leak-kinds=definite,indirect --track-origins=yes --quiet \
  "$keyindex" PL-EN sample >keyindex.out
test -s sample.xv2 && test ! -e tmp.xxx
echo "memcheck clean: $(wc -c <sample.xv2) bytes written"
