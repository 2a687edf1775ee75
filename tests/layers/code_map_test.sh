#!/usr/bin/env bash
# ARCHITECTURE.md's map names every source file under src/, every file it names exists, and
# its layer column says what CMake builds each file into.
#
#   code_map_test.sh ROOT LISTING
#
# A map line names a file as `src/dir/name.cpp`, or a header and its source as `src/dir/name.*`,
# then its layer. LISTING (written by tests/layers/CMakeLists.txt) has one line per source that
# CMake builds: its path and its layer (or "seam", or "executable"). A header belongs to the
# layer of its folder's library.
set -uo pipefail
root=$1 listing=$2
cd "$root" || exit 2
faults=0
fault() {
  echo "code map: $*" >&2
  faults=$((faults + 1))
}
declare -A built
while read -r path layer; do built[$path]=$layer; done <"$listing"

# The layer CMake gives a file: its own line for a source, its folder's library for a header.
layer_of() {
  local file=$1
  if [[ $file == *.cpp ]]; then
    echo "${built[$file]:-none}"
  else
    local folder=${file#src/}
    folder=${folder%%/*}
    local path
    for path in "${!built[@]}"; do
      if [[ $path == src/$folder/* && ${built[$path]} != seam && ${built[$path]} != executable ]]; then
        echo "${built[$path]}"
        return
      fi
    done
    echo "$folder"
  fi
}

declare -A listed
while IFS='|' read -r _ entry layer _; do
  entry=$(echo "$entry" | tr -d '` ')
  layer=$(echo "$layer" | tr -d ' ')
  [[ $entry == src/* ]] || continue
  matched=0
  for file in $entry; do
    [ -e "$file" ] || continue
    matched=1
    listed[$file]=1
    actual=$(layer_of "$file")
    [ "$actual" = "$layer" ] || fault "$file is in the $actual layer, the map says $layer"
  done
  [ $matched -eq 1 ] || fault "$entry names no file"
done < <(grep '^| `src/' ARCHITECTURE.md)

for file in $(find src -type f \( -name '*.cpp' -o -name '*.h' \) | sort); do
  [ -n "${listed[$file]:-}" ] || fault "$file is not in ARCHITECTURE.md"
done
for path in "${!built[@]}"; do
  [ -e "$path" ] || fault "CMake builds $path, which is not there"
done
[ $faults -eq 0 ] && echo "code map: every source file is in the map with its layer, and nothing else"
exit $((faults > 0))
