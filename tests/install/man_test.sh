#!/usr/bin/env bash
# The manual page as configured in a build: its title line; its sections in the order of
# man-pages(7), with the drill's own (WORD LISTS, KEYS, TERMINALS, REDIRECTED STREAMS,
# SIGNALS) after OPTIONS; rendered by man at 80 columns and linted by groff and mandoc without a
# single warning; its KEYS naming every key that has a scan code's name in KEY_CODES and every
# control key; its OPTIONS naming exactly the options that BUILD's `lexdrill --help` lists, and
# its SYNOPSIS each of them.
#
#   man_test.sh BUILD KEY_CODES
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

[ $# -eq 2 ] || fail "usage: man_test.sh BUILD KEY_CODES"
page=$1/man/lexdrill.1
key_codes=$2
version=$(cache_value "$1" CMAKE_PROJECT_VERSION)
[ -f "$page" ] || fail "no configured manual page $page"
binary=$1/lexdrill
[ -x "$binary" ] || fail "no binary $binary"
for tool in man groff mandoc col; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps test)"
done
export LC_ALL=C
# man's own sandbox refuses calls a time-faking preload makes (faketime, as reprotest runs the
# build under it); the page is this project's own, so man reads it without.
export MAN_DISABLE_SECCOMP=1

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
expected="NAME|SYNOPSIS|DESCRIPTION|OPTIONS|WORD LISTS|KEYS|TERMINALS|REDIRECTED STREAMS|"
expected+="SIGNALS|EXIT STATUS|ENVIRONMENT|FILES|NOTES|EXAMPLES|SEE ALSO"
[ "$sections" = "$expected" ] || fail "sections: $sections"$'\n'"expected: $expected"

# The page as man shows it, one section at a time: section NAME's text, joined into one line
# with single blanks.
rendered=$(MANWIDTH=80 man -l "$page" | col -bx)
section_text() {
  awk -v name="$1" '/^[A-Z][A-Z ]*$/ { inside = ($0 == name); next } inside' <<<"$rendered" |
    paste -sd ' ' | tr -s ' '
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

# Every key the terminal can send, by its scan code's name (kCtrlPageDown is Ctrl+PgDn, the
# function keys a range), and every control key, in the KEYS section. A NUL byte and an
# unknown key are no key of their own.
keys_section=$(section_text KEYS)
mapfile -t keys < <(sed -n 's/^inline constexpr std::uint8_t k\([A-Za-z0-9]*\) = .*/\1/p' \
  "$key_codes" | grep -vx 'NulByte\|Unknown' | sed -E 's/^(Ctrl|Shift)([A-Z])/\1+\2/
    s/PageUp$/PgUp/; s/PageDown$/PgDn/; s/Insert$/Ins/; s/Delete$/Del/
    s/^(Shift\+)?F[0-9]+$/\1F1 to \1F12/' | sort -u)
[ ${#keys[@]} -gt 0 ] || fail "found no scan codes in $key_codes"
key=$(missing_word "$keys_section" "${keys[@]}")
[ -z "$key" ] || fail "the key $key is not in the KEYS section"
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
echo "man_test: the page renders and lints clean, its sections in order; it lists the" \
  "${#keys[@]} named keys, the ${#control_keys[@]} control keys and the options of --help:" $help_options
