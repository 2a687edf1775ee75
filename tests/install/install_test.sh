#!/usr/bin/env bash
# The install rules, checked on the installed files.
#
#   install_test.sh BUILD FIXTURES
#       runs `cmake --install BUILD` into scratch DESTDIRs: with a prefix given, with the
#       configured CMAKE_INSTALL_PREFIX, and as a Release install, and checks each tree
#   install_test.sh --tree ROOT PREFIX BUILD FIXTURES
#       checks a tree that `make install DESTDIR=ROOT PREFIX=PREFIX` made from BUILD
#
# A tree holds exactly bin/lexdrill and share/man/man1/lexdrill.1 under the prefix, the binary
# stripped in a Release install only, and the installed binary runs a whole drill from a
# transcript. CMAKE names the cmake to use (default: the one on PATH).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# check_tree ROOT PREFIX CONFIG BUILD FIXTURES
check_tree() {
  local root=$1 prefix=${2#/} config=$3 build=$4 fixtures=$5 stripped=no
  check_files "$root" "$prefix/bin/lexdrill" "$prefix/share/man/man1/lexdrill.1"
  check_mode "$root/$prefix/bin/lexdrill" 755
  check_mode "$root/$prefix/share/man/man1/lexdrill.1" 644
  cmp "$root/$prefix/share/man/man1/lexdrill.1" "$build/man/lexdrill.1" ||
    fail "the installed manual page is not the configured one"
  [ "$config" = Release ] && stripped=yes
  check_stripped "$root/$prefix/bin/lexdrill" "$stripped"
  run_transcript "$root/$prefix/bin/lexdrill" "$fixtures"
}

if [ "${1:-}" = --tree ]; then
  [ $# -eq 5 ] || fail "usage: install_test.sh --tree ROOT PREFIX BUILD FIXTURES"
  check_tree "$2" "$3" "$(cache_value "$4" CMAKE_BUILD_TYPE)" "$4" "$5"
  echo "install_test: the tree in $2 is complete and runs"
  exit 0
fi

[ $# -eq 2 ] || fail "usage: install_test.sh BUILD FIXTURES"
build=$1
fixtures=$2
cmake=${CMAKE:-cmake}
build_type=$(cache_value "$build" CMAKE_BUILD_TYPE)
configured_prefix=$(cache_value "$build" CMAKE_INSTALL_PREFIX)
# A prefix no machine has: after the staged install it must still not exist.
unused_prefix=/lexdrill-install-check-$$
[ ! -e "$unused_prefix" ] || fail "$unused_prefix exists already"

# Each case: a name, the install options, the prefix the files must land under, the
# configuration the install strips by.
cases=(
  "prefix given|--prefix $unused_prefix|$unused_prefix|$build_type"
  "configured prefix||$configured_prefix|$build_type"
  "Release install|--config Release --prefix /usr|/usr|Release"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name options prefix config <<<"$entry"
  root="$scratch/${name// /-}"
  # shellcheck disable=SC2086 # the options are words
  DESTDIR=$root "$cmake" --install "$build" $options >"$scratch/install.log" 2>&1 ||
    fail "$name: cmake --install failed:"$'\n'"$(cat "$scratch/install.log")"
  check_tree "$root" "$prefix" "$config" "$build" "$fixtures"
  echo "install_test: $name: $prefix complete and runs"
done
[ ! -e "$unused_prefix" ] || fail "the install wrote to $unused_prefix, outside DESTDIR"
