#!/usr/bin/env bash
# Compiles two sources as the items layer's own are compiled: one that includes a layer items
# uses (it must compile, and every header of ours it reads must be the one in src/, the path
# the compiler's messages about it name), one that includes a layer beside it, the models (it
# must not compile, and for that header).
#
#   wrong_way_include.sh COMPILER PROBES SRC FLAG...
set -uo pipefail
compiler=$1 probes=$2 src=$3
shift 3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if ! "$compiler" "$@" -fsyntax-only "$probes/right_way_include.cpp"; then
  echo "wrong_way_include: a use of a layer below did not compile with the layer's flags" >&2
  exit 1
fi
# -MM lists the probe, then every header it read but the system's.
if ! "$compiler" "$@" -MM -MT probe "$probes/right_way_include.cpp" >"$scratch/deps"; then
  echo "wrong_way_include: the headers of the probe could not be listed" >&2
  exit 1
fi
read -r -a deps < <(tr -d '\\\n' <"$scratch/deps")
headers=0
for dep in "${deps[@]:2}"; do
  headers=$((headers + 1))
  if [[ $dep != "$src"/* ]]; then
    echo "wrong_way_include: a header was found as $dep, not in $src/" >&2
    exit 1
  fi
done
if [ "$headers" -eq 0 ]; then
  echo "wrong_way_include: the probe read no header of ours:" >&2
  cat "$scratch/deps" >&2
  exit 1
fi
if "$compiler" "$@" -fsyntax-only "$probes/wrong_way_include.cpp" 2>"$scratch/compile.log"; then
  echo "wrong_way_include: the items layer compiled an include of the models" >&2
  exit 1
fi
if ! grep -q "models/vt_sequences.h" "$scratch/compile.log"; then
  echo "wrong_way_include: the compile failed, but not on the models' header:" >&2
  cat "$scratch/compile.log" >&2
  exit 1
fi
echo "wrong_way_include: the $headers headers below are read from $src/; the models' header is" \
  "out of the items layer's reach, as it must be"
