#!/usr/bin/env bash
# The manual page as configured in a build: its title line; its sections in the order of
# man-pages(7), with the drill's own (WORD LISTS, KEYS, REDIRECTED STREAMS, SIGNALS) after
# FILES;
# rendered by man at 80 columns and linted by groff and mandoc without a single warning; its
# KEYS naming every key of the README's key table and every control key; its OPTIONS naming
# exactly the options that BUILD's `lexdrill --help` lists, and its SYNOPSIS each of them.
#
#   man_test.sh BUILD README
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

[ $# -eq 2 ] || fail "usage: man_test.sh BUILD README"
page=$1/man/lexdrill.1
readme=$2
version=$(cache_value "$1" CMAKE_PROJECT_VERSION)
[ -f "$page" ] || fail "no configured manual page $page"
binary=$1/lexdrill
[ -x "$binary" ] || fail "no binary $binary"
for tool in man groff mandoc col; do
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
quiet mandoc mandoc -T lint -W warning "$page"

sections=$(sed -n 's/^\.SH //p' "$page" | tr -d '"' | paste -sd '|')
expected="NAME|SYNOPSIS|DESCRIPTION|OPTIONS|EXIT STATUS|ENVIRONMENT|FILES|WORD LISTS|KEYS|"
expected+="REDIRECTED STREAMS|SIGNALS|"
expected+="NOTES|EXAMPLES|SEE ALSO"
[ "$sections" = "$expected" ] || fail "sections: $sections"$'\n'"expected: $expected"

# The page as man shows it, one section at a time: section NAME's text, joined into one line.
rendered=$(MANWIDTH=80 man -l "$page" | col -bx)
section_text() {
  awk -v name="$1" '/^[A-Z][A-Z ]*$/ { inside = ($0 == name); next } inside' <<<"$rendered" |
    paste -sd ' '
}
# names TEXT WORD...: each WORD stands in TEXT as a whole word (between blanks, commas,
# parentheses or the ends); the first that does not, or nothing.
missing_word() {
  local text=$1 word pattern
  shift
  for word in "$@"; do
    pattern=$(sed 's/[][\.*^$+?(){}|/]/\\&/g' <<<"$word")
    grep -qE "(^|[ ,(])$pattern([ ,.;:)]|$)" <<<"$text" || { echo "$word"; return; }
  done
}

# Every key the README's table names, and every control key, in the KEYS section.
keys_section=$(section_text KEYS)
mapfile -t keys < <(sed -n '/^## Keys/,/^## /p' "$readme" | awk -F"|" '/^\| / {
  gsub(/^ +| +$/, "", $2); gsub(/^ +| +$/, "", $3)
  if ($2 != "key" && $2 !~ /^-+$/) { print $2; print $3 } }' | sed 's/, /\n/g' | grep -v '^$')
[ ${#keys[@]} -gt 0 ] || fail "found no keys in the README's table"
key=$(missing_word "$keys_section" "${keys[@]}")
[ -z "$key" ] || fail "the README's key $key is not in the KEYS section"
control_keys=(Ctrl+@ Ctrl+Backspace)
for letter in {A..Z} '[' '\' ']' '^' '_'; do control_keys+=("Ctrl+$letter"); done
key=$(missing_word "$keys_section" "${control_keys[@]}")
[ -z "$key" ] || fail "the control key $key is not in the KEYS section"

# The options: those --help lists, those OPTIONS describes (each a tag of its own), and the
# SYNOPSIS.
help_options=$("$binary" --help | sed -n 's/^ \{1,\}\(-[^ ]*, \)\{0,1\}\(--[a-z-]*\).*/\2/p' | sort)
page_options=$(awk '/^[A-Z][A-Z ]*$/ { inside = ($0 == "OPTIONS"); next }
  inside && /^       --[a-z-]+/ { sub(/=.*/, "", $1); print $1 }' <<<"$rendered" | sort)
[ -n "$help_options" ] || fail "lexdrill --help lists no option"
[ "$help_options" = "$page_options" ] ||
  fail "--help lists:"$'\n'"$help_options"$'\n'"OPTIONS describes:"$'\n'"$page_options"
mapfile -t options <<<"$help_options"
option=$(missing_word "$(section_text SYNOPSIS | tr '[]|' '   ')" "${options[@]}")
[ -z "$option" ] || fail "the SYNOPSIS lacks $option"
echo "man_test: the page renders and lints clean, its sections in order; it lists the README's" \
  "${#keys[@]} keys, the ${#control_keys[@]} control keys and the options of --help:" $help_options
