#!/usr/bin/env bash
# Compiles a wrong-way use and links it with the items layer and the layers below it: the link
# must fail, and on the console symbol the use named.
#
#   wrong_way_link.sh COMPILER SOURCE STANDARD INCLUDE ARCHIVE...
set -uo pipefail
compiler=$1 source=$2 standard=$3 include=$4
shift 4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$compiler" "$standard" -I"$include" -c "$source" -o "$scratch/wrong_way.o" || {
  echo "wrong_way_link: the wrong-way source did not even compile" >&2
  exit 1
}
# A group, so that the archives' order does not decide what is found.
if "$compiler" "$scratch/wrong_way.o" -Wl,--start-group "$@" -Wl,--end-group \
  -o "$scratch/wrong_way" 2>"$scratch/link.log"; then
  echo "wrong_way_link: the items layer linked a call into the console" >&2
  exit 1
fi
if ! grep -q "undefined reference to .*ClearScreen" "$scratch/link.log"; then
  echo "wrong_way_link: the link failed, but not on the console call:" >&2
  cat "$scratch/link.log" >&2
  exit 1
fi
echo "wrong_way_link: the call into the console does not link, as it must not"
