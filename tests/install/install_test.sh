#!/usr/bin/env bash
# The install rules and the uninstall, checked on the installed files.
#
#   install_test.sh BUILD
#       runs `cmake --install BUILD` into scratch DESTDIRs under umask 077: with a prefix given,
#       with the configured CMAKE_INSTALL_PREFIX, and as a Release install, and checks each
#       tree; then removes each with cmake/Uninstall.cmake (what `make uninstall` runs) and
#       checks that nothing is left, also where directories were there before, where a file of
#       someone else's is in one of the install's directories, after two installs, and that an
#       uninstall with another prefix removes nothing
#   install_test.sh --tree ROOT PREFIX BUILD
#       checks a tree that `make install DESTDIR=ROOT PREFIX=PREFIX` made from BUILD
#   install_test.sh --removed ROOT
#       checks that ROOT is there and empty, as `make uninstall` leaves a DESTDIR it found empty
#
# A tree holds exactly bin/lexdrill, share/man/man1/lexdrill.1, share/doc/lexdrill/copyright
# (debian/copyright) and the example word lists in share/doc/lexdrill/examples under the prefix,
# its directories 0755, the binary stripped in a Release install only; the installed binary
# passes the package's autopkgtest (debian/tests/transcripts: its transcripts, the Spanish
# example drilled as the built-in vocabulary, --version and --help). CMAKE names the cmake to use
# (default: the one on PATH).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# check_tree ROOT PREFIX CONFIG BUILD
check_tree() {
  local root=$1 prefix=${2#/} config=$3 build=$4 stripped=no source
  source=$(cache_value "$build" lexdrill_SOURCE_DIR)
  local examples=$prefix/share/doc/lexdrill/examples example
  check_files "$root" "$prefix/bin/lexdrill" "$prefix/share/man/man1/lexdrill.1" \
    "$prefix/share/doc/lexdrill/copyright" "$examples/spanish.tsv" "$examples/french.tsv"
  check_mode "$root/$prefix/bin/lexdrill" 755
  check_mode "$root/$prefix/share/man/man1/lexdrill.1" 644
  check_mode "$root/$prefix/share/doc/lexdrill/copyright" 644
  check_directories "$root/${prefix%%/*}"
  cmp "$root/$prefix/share/man/man1/lexdrill.1" "$build/man/lexdrill.1" ||
    fail "the installed manual page is not the configured one"
  cmp "$root/$prefix/share/doc/lexdrill/copyright" "$source/debian/copyright" ||
    fail "the installed copyright file is not debian/copyright"
  for example in spanish.tsv french.tsv; do
    check_mode "$root/$examples/$example" 644
    cmp "$root/$examples/$example" "$source/examples/$example" ||
      fail "the installed $example is not examples/$example"
  done
  [ "$config" = Release ] && stripped=yes
  check_stripped "$root/$prefix/bin/lexdrill" "$stripped"
  check_binary "$root/$prefix/bin/lexdrill" "$source" "$root/$examples"
}

# listing ROOT: every path under ROOT, ROOT itself as ".", one a line, in order.
listing() {
  (cd "$1" && find . | LC_ALL=C sort)
}

if [ "${1:-}" = --tree ]; then
  [ $# -eq 4 ] || fail "usage: install_test.sh --tree ROOT PREFIX BUILD"
  check_tree "$2" "$3" "$(cache_value "$4" CMAKE_BUILD_TYPE)" "$4"
  echo "install_test: the tree in $2 is complete and runs"
  exit 0
fi
if [ "${1:-}" = --removed ]; then
  [ $# -eq 2 ] || fail "usage: install_test.sh --removed ROOT"
  [ -d "$2" ] || fail "$2 is gone: the uninstall removed a directory it did not create"
  [ "$(listing "$2")" = . ] || fail "left after the uninstall:"$'\n'"$(listing "$2")"
  echo "install_test: the uninstall left $2 as it was, empty"
  exit 0
fi

[ $# -eq 1 ] || fail "usage: install_test.sh BUILD"
build=$1
cmake=${CMAKE:-cmake}
source=$(cache_value "$build" lexdrill_SOURCE_DIR)
build_type=$(cache_value "$build" CMAKE_BUILD_TYPE)
configured_prefix=$(cache_value "$build" CMAKE_INSTALL_PREFIX)
# A prefix no machine has: after the staged install it must still not exist.
unused_prefix=/lexdrill-install-check-$$
[ ! -e "$unused_prefix" ] || fail "$unused_prefix exists already"

# install ROOT OPTIONS...: cmake --install BUILD OPTIONS... into DESTDIR=ROOT, under umask 077.
install() {
  local root=$1
  shift
  (umask 077 && DESTDIR=$root "$cmake" --install "$build" "$@") >"$scratch/install.log" 2>&1 ||
    fail "cmake --install $* failed:"$'\n'"$(cat "$scratch/install.log")"
}
# uninstall ROOT PREFIX: what `make uninstall` runs; its exit status.
uninstall() {
  DESTDIR=$1 "$cmake" -D "BUILD=$build" -D "PREFIX=$2" -P "$source/cmake/Uninstall.cmake" \
    >"$scratch/uninstall.log" 2>&1
}

# Each case: a name, the install options, the prefix the files must land under, the
# configuration the install strips by. Each tree is removed again: nothing is left of it.
cases=(
  "prefix given|--prefix $unused_prefix|$unused_prefix|$build_type"
  "configured prefix||$configured_prefix|$build_type"
  "Release install|--config Release --prefix /usr|/usr|Release"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name options prefix config <<<"$entry"
  root="$scratch/${name// /-}"
  # shellcheck disable=SC2086 # the options are words
  install "$root" $options
  check_tree "$root" "$prefix" "$config" "$build"
  uninstall "$root" "$prefix" || fail "$name: the uninstall failed:"$'\n'"$(cat "$scratch/uninstall.log")"
  [ ! -e "$root" ] || fail "$name: left after the uninstall:"$'\n'"$(listing "$root")"
  echo "install_test: $name: $prefix complete and runs, and goes again with the uninstall"
done
[ ! -e "$unused_prefix" ] || fail "the install wrote to $unused_prefix, outside DESTDIR"

# The uninstall removes the directories the install created, and only those.
root=$scratch/directories-there-before
mkdir -p "$root/usr/bin" "$root/usr/share/doc"
before=$(listing "$root")
install "$root" --prefix /usr
uninstall "$root" /usr || fail "the uninstall failed:"$'\n'"$(cat "$scratch/uninstall.log")"
[ "$(listing "$root")" = "$before" ] ||
  fail "directories there before the install: after the uninstall"$'\n'"$(listing "$root")"
echo "install_test: the directories that were there before the install stay"

# A file of someone else's in a directory of the install keeps that directory (and those above).
root=$scratch/a-file-of-someone-elses
install "$root" --prefix /usr
touch "$root/usr/share/doc/lexdrill/notes"
uninstall "$root" /usr || fail "the uninstall failed:"$'\n'"$(cat "$scratch/uninstall.log")"
[ "$(cd "$root" && find . ! -type d)" = ./usr/share/doc/lexdrill/notes ] ||
  fail "a file of someone else's: after the uninstall"$'\n'"$(listing "$root")"
[ "$(cd "$root" && find . -type d | LC_ALL=C sort | paste -sd' ')" = \
  ". ./usr ./usr/share ./usr/share/doc ./usr/share/doc/lexdrill" ] ||
  fail "a file of someone else's: directories left"$'\n'"$(listing "$root")"
echo "install_test: a file of someone else's stays, with the directories that hold it"

# Installed twice to the same place: one uninstall removes all of it. An uninstall with another
# prefix (or DESTDIR) refuses and removes nothing.
root=$scratch/installed-twice
install "$root" --prefix /usr
install "$root" --prefix /usr
installed=$(listing "$root")
! uninstall "$root" /usr/local || fail "an uninstall with another prefix did not refuse"
tr -s ' \n' ' ' <"$scratch/uninstall.log" | grep -q "went to $root/usr, not to $root/usr/local" ||
  fail "the refusal: $(cat "$scratch/uninstall.log")"
[ "$(listing "$root")" = "$installed" ] || fail "the refused uninstall removed something"
uninstall "$root" /usr || fail "the uninstall failed:"$'\n'"$(cat "$scratch/uninstall.log")"
[ ! -e "$root" ] || fail "installed twice: left after the uninstall"$'\n'"$(listing "$root")"
! uninstall "$root" /usr || fail "a second uninstall found something to remove"
grep -q "nothing to uninstall" "$scratch/uninstall.log" ||
  fail "a second uninstall: $(cat "$scratch/uninstall.log")"
echo "install_test: installed twice, removed at once; another prefix refused, a second uninstall too"

# An uninstall by someone who may not remove the files (root's install, say) says so and fails.
# Root runs it as a uid no account has, from copies of the install's record and of the script
# that uid can read wherever the build and the sources are.
root=$scratch/not-allowed
install "$root" --prefix /usr
chmod a-w "$root/usr/bin"
records=$build
script=$source/cmake/Uninstall.cmake
as_other=()
if [ "$(id -u)" -eq 0 ]; then
  chmod 0711 "$scratch"
  records=$scratch/records
  mkdir -m 0755 "$records"
  cp "$build/install_manifest.txt" "$build/install_directories.txt" "$script" "$records/"
  chmod a+r "$records"/*
  script=$records/Uninstall.cmake
  id=$(unused_id)
  as_other=(setpriv --reuid="$id" --regid="$id" --clear-groups)
fi
! "${as_other[@]}" env DESTDIR="$root" "$cmake" -D "BUILD=$records" -D PREFIX=/usr \
  -P "$script" >"$scratch/uninstall.log" 2>&1 ||
  fail "an uninstall that could not remove the files exited with 0"
tr -s ' \n' ' ' <"$scratch/uninstall.log" | grep -q "cannot remove $root/usr/bin/lexdrill" ||
  fail "an uninstall that could not remove the files: $(cat "$scratch/uninstall.log")"
[ -e "$root/usr/bin/lexdrill" ] || fail "the binary is gone after all"
chmod u+w "$root/usr/bin"
uninstall "$root" /usr || fail "the uninstall failed:"$'\n'"$(cat "$scratch/uninstall.log")"
[ ! -e "$root" ] || fail "not allowed, then allowed: left"$'\n'"$(listing "$root")"
echo "install_test: an uninstall that cannot remove a file says so and fails; the record stays for the next"
