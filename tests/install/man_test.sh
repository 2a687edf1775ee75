#!/usr/bin/env bash
# The manual page as configured in a build: its title line, rendered by man at 80 columns and
# linted by groff (and mandoc where it is installed) without a single warning, and listing
# every key of the README's key table.
#
#   man_test.sh BUILD README
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

[ $# -eq 2 ] || fail "usage: man_test.sh BUILD README"
page=$1/man/lexdrill.1
readme=$2
version=$(cache_value "$1" CMAKE_PROJECT_VERSION)
[ -f "$page" ] || fail "no configured manual page $page"
for tool in man groff; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps test)"
done
export LC_ALL=C

! grep -n '@[A-Za-z_]*@' "$page" || fail "the page has unconfigured placeholders"
title=$(head -n 1 "$page")
[[ $title =~ ^\.TH\ LEXDRILL\ 1\ \"[0-9]{4}-[0-9]{2}-[0-9]{2}\"\ \"lexdrill\ $version\" ]] ||
  fail "title line: $title"

# quiet NAME COMMAND...: the command must succeed and write nothing on standard error.
quiet() {
  local name=$1 status=0
  shift
  "$@" >/dev/null 2>"$scratch/$name.err" || status=$?
  [ "$status" -eq 0 ] && [ ! -s "$scratch/$name.err" ] ||
    fail "$name (exit $status):"$'\n'"$(cat "$scratch/$name.err")"
}
MANWIDTH=80 quiet man man -l "$page"
quiet groff groff -man -ww -z "$page"
if command -v mandoc >/dev/null; then
  quiet mandoc mandoc -T lint -W warning "$page"
fi

# Every key the README's table names, in the KEYS section, as a whole word.
keys_section=$(sed -n '/^\.SH KEYS/,/^\.SH /p' "$page")
mapfile -t keys < <(sed -n '/^## Keys/,/^## /p' "$readme" | awk -F"|" '/^\| / {
  gsub(/^ +| +$/, "", $2); if ($2 != "key" && $2 !~ /^-+$/) print $2 }' | sed 's/, /\n/g')
[ ${#keys[@]} -gt 0 ] || fail "found no keys in the README's table"
for key in "${keys[@]}"; do
  pattern=$(sed 's/[+.]/\\&/g' <<<"$key")
  grep -qE "(^|[ \"])$pattern([ ,\"]|$)" <<<"$keys_section" ||
    fail "the README's key $key is not in the KEYS section"
done
echo "man_test: the page renders and lints clean and lists the README's ${#keys[@]} keys"
