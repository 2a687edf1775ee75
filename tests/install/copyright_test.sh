#!/usr/bin/env bash
# debian/copyright, in Debian's machine-readable format (copyright-format 1.0), held to LICENSE:
# a regular file (lintian reads no link); a header naming the format and the project; a
# `Files: *` paragraph whose Copyright is LICENSE's copyright line and whose License is Expat
# with LICENSE's text, the one licence text in the file. lintian checks the rest of the format
# (make test-package).
#
#   copyright_test.sh SOURCE
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

[ $# -eq 1 ] || fail "usage: copyright_test.sh SOURCE"
copyright=$1/debian/copyright
license=$1/LICENSE
[ -f "$copyright" ] && [ ! -L "$copyright" ] || fail "$copyright is not a regular file"

# field SELECT NAME: the value of the field NAME in the first paragraph that has the line
# SELECT (the first paragraph when SELECT is empty), unfolded as the format reads it: the first
# line's value, then each continuation line without its leading blank, "." an empty line.
field() {
  awk -v select="$1" -v name="$2" '
    BEGIN { RS = ""; FS = "\n" }
    !done && (select == "" || index("\n" $0 "\n", "\n" select "\n")) {
      done = 1
      for (i = 1; i <= NF; i++) {
        if (index($i, name ":") == 1) {
          value = substr($i, length(name) + 2); sub(/^[ \t]+/, "", value); print value
          while (i < NF && $(i + 1) ~ /^[ \t]/) {
            line = $(++i); sub(/^[ \t]/, "", line); print (line == "." ? "" : line)
          }
        }
      }
    }' "$copyright"
}

expect() {
  [ "$2" = "$3" ] || fail "debian/copyright: $1 is"$'\n'"$2"$'\n'"expected"$'\n'"$3"
}
expect "the format" "$(field "" Format)" \
  "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
expect "the upstream name" "$(field "" Upstream-Name)" lexdrill
grep -qx 'Files: \*' "$copyright" || fail "debian/copyright has no 'Files: *' paragraph"
expect "the copyright of Files: *" "$(field 'Files: *' Copyright)" \
  "$(sed -n '0,/^Copyright /s/^Copyright (c) //p' "$license")"
expect "the licence of Files: *" "$(field 'Files: *' License)" \
  "Expat"$'\n'"$(sed -n '/^Permission is hereby granted/,$p' "$license")"
[ "$(grep -c 'Permission is hereby granted' "$copyright")" -eq 1 ] ||
  fail "debian/copyright holds the licence text more than once"
echo "copyright_test: debian/copyright is machine-readable, with LICENSE's copyright and text once"
