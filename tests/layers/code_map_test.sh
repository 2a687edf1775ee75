#!/usr/bin/env bash
# ARCHITECTURE.md's map names every source file under src/, and every file it names exists.
# A map line names a file as `src/dir/name.cpp`, or a header and its source as `src/dir/name.*`.
set -uo pipefail
root=$1
cd "$root" || exit 2
faults=0
mapped=$(grep -o '`src/[^`]*`' ARCHITECTURE.md | tr -d '`' | sort -u)
for entry in $mapped; do
  if ! compgen -G "$entry" >/dev/null; then
    echo "code map: $entry names no file" >&2
    faults=$((faults + 1))
  fi
done
for file in $(find src -type f \( -name '*.cpp' -o -name '*.h' \) | sort); do
  listed=0
  for entry in $mapped; do
    # shellcheck disable=SC2053
    if [[ $file == $entry ]]; then listed=1; break; fi
  done
  if [ $listed -eq 0 ]; then
    echo "code map: $file is not in ARCHITECTURE.md" >&2
    faults=$((faults + 1))
  fi
done
[ $faults -eq 0 ] && echo "code map: every source file is in the map, and nothing else"
exit $((faults > 0))
