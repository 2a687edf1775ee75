#!/usr/bin/env bash
# Compiles two sources with the items layer's include root: one that includes a layer items
# uses (it must compile), one that includes a layer beside it, the models (it must not, and
# for that header).
set -uo pipefail
compiler=$1 sources=$2 root=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if ! "$compiler" -std=c++20 -I"$root" -fsyntax-only "$sources/right_way_include.cpp"; then
  echo "wrong_way_include: a use of a layer below did not compile with the layer's root" >&2
  exit 1
fi
if "$compiler" -std=c++20 -I"$root" -fsyntax-only "$sources/wrong_way_include.cpp" \
  2>"$scratch/compile.log"; then
  echo "wrong_way_include: the items layer compiled an include of the models" >&2
  exit 1
fi
if ! grep -q "models/vt_sequences.h" "$scratch/compile.log"; then
  echo "wrong_way_include: the compile failed, but not on the models' header:" >&2
  cat "$scratch/compile.log" >&2
  exit 1
fi
echo "wrong_way_include: the models' header is out of the items layer's reach, as it must be"
