#!/usr/bin/env bash
# The Debian package, checked from the outside with dpkg-deb.
#
#   package_test.sh BUILD [DEB]
#       checks DEB, which `make package` made from BUILD; without DEB, first makes one from
#       BUILD with cpack into a scratch directory
#
# Its name, its control fields (Depends computed from the binary, which uses the system's C++
# run-time; Recommends the terminfo library's package, with the version its shlibs give; the
# rest as debian/control has them), its contents (the binary, the gzipped manual page and
# changelog, debian/copyright and the example word lists, nothing else but directories, all
# 0755 whatever the umask), and the unpacked binary passing the package's autopkgtest
# (debian/tests/transcripts, the Spanish example included). CPACK names the cpack to use
# (default: the one on PATH); the scratch package is made under umask 077.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

[ $# -eq 1 ] || [ $# -eq 2 ] || fail "usage: package_test.sh BUILD [DEB]"
build=$1
deb=${2:-}
for tool in dpkg dpkg-deb dpkg-shlibdeps readelf gzip; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps package)"
done
version=$(cache_value "$build" CMAKE_PROJECT_VERSION)
build_type=$(cache_value "$build" CMAKE_BUILD_TYPE)
arch=$(dpkg --print-architecture)
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"

source=$(cache_value "$build" lexdrill_SOURCE_DIR)

if [ -z "$deb" ]; then
  umask 077
  "${CPACK:-cpack}" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" \
    >"$scratch/cpack.log" 2>&1 || fail "cpack failed:"$'\n'"$(cat "$scratch/cpack.log")"
  deb=$(find "$scratch/out" -maxdepth 1 -name '*.deb')
fi
[ -f "$deb" ] || fail "no package: ${deb:-nothing made}"
[ "$(basename "$deb")" = "lexdrill_${version}_${arch}.deb" ] ||
  fail "the package is named $(basename "$deb")"

# Control fields.
field() { dpkg-deb --field "$deb" "$1"; }
expect_field() {
  local actual
  actual=$(field "$1")
  [ "$actual" = "$2" ] || fail "control field $1 is '$actual', expected '$2'"
}
expect_field Package lexdrill
expect_field Version "$version"
expect_field Architecture "$arch"
expect_field Maintainer "lexdrill developers <dev@lexdrill.invalid>"
expect_field Section education
expect_field Priority optional
# Depends comes from dpkg-shlibdeps: the C library and the C++ run-time, each with the lowest
# version the symbols the binary uses need; nothing here spells it out.
depends=$(field Depends)
for library in libc6 libstdc++6; do
  [[ $depends =~ (^|, )${library//+/\\+}\ \(\>=\ [0-9][0-9.]*\)(,|$) ]] ||
    fail "Depends is '$depends', expected $library with a version from dpkg-shlibdeps"
done
# Recommends: the package of the terminfo library the build loads (by its soname), with a
# version from its shlibs; nothing without the library.
recommends=$(field Recommends)
if [ "$(cache_value "$build" LEXDRILL_TERMINFO)" = ON ]; then
  soname=$(cache_value "$build" LEXDRILL_TINFO_SONAME)
  owner=$(dpkg-query -S "*/$soname" | sed -n "s/^\([^:,]*\)\(:$arch\)\{0,1\}: .*/\1/p" | sort -u)
  [ -n "$owner" ] || fail "no package of this architecture holds $soname"
  [[ $recommends =~ ^$owner\ \(\>=\ [0-9][^\)]*\)$ ]] ||
    fail "Recommends is '$recommends', expected $owner (the package of $soname) with a version"
else
  [ -z "$recommends" ] || fail "Recommends is '$recommends' in a build without terminfo"
fi
[[ $(field Installed-Size) =~ ^[0-9]+$ ]] || fail "no Installed-Size"
# The description: a one-line summary, then the long text as continuation lines, each short
# enough for an 80-column package list.
mapfile -t description < <(field Description)
[ ${#description[@]} -ge 2 ] || fail "the description has no long text"
[ -n "${description[0]}" ] || fail "the description has no summary line"
for line in "${description[@]}"; do
  [ ${#line} -lt 80 ] || fail "description line '$line' is 80 columns or more"
done
for line in "${description[@]:1}"; do
  [[ $line =~ ^\ [^\ ] ]] || fail "description line '$line' is not a continuation line"
done

# Contents: every entry owned by root, the files with their modes, only directories beside, all
# of them 0755.
listing=$(dpkg-deb --contents "$deb")
files=$(awk '$1 !~ /^d/ { print $1, $2, $6 }' <<<"$listing")
expected_files=$'-rwxr-xr-x root/root ./usr/bin/lexdrill\n'
expected_files+=$'-rw-r--r-- root/root ./usr/share/doc/lexdrill/changelog.gz\n'
expected_files+=$'-rw-r--r-- root/root ./usr/share/doc/lexdrill/copyright\n'
expected_files+=$'-rw-r--r-- root/root ./usr/share/doc/lexdrill/examples/french.tsv\n'
expected_files+=$'-rw-r--r-- root/root ./usr/share/doc/lexdrill/examples/spanish.tsv\n'
expected_files+='-rw-r--r-- root/root ./usr/share/man/man1/lexdrill.1.gz'
[ "$files" = "$expected_files" ] ||
  fail "the package holds:"$'\n'"$files"$'\n'"expected:"$'\n'"$expected_files"
awk '$2 != "root/root" { exit 1 }' <<<"$listing" || fail "entries not owned by root:"$'\n'"$listing"
awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" { exit 1 }' <<<"$listing" ||
  fail "directories not 0755:"$'\n'"$listing"

# Unpacked: the page and the changelog are the configured page and debian/changelog as
# gzip -9n makes them, the copyright file is debian/copyright, and the binary, linked with the
# system's C++ run-time, runs.
dpkg-deb --extract "$deb" "$scratch/root"
gzip -9n -c "$build/man/lexdrill.1" >"$scratch/expected.1.gz"
cmp "$scratch/root/usr/share/man/man1/lexdrill.1.gz" "$scratch/expected.1.gz" ||
  fail "the packaged manual page is not the configured page gzipped with -9n"
gzip -9n -c "$source/debian/changelog" >"$scratch/expected-changelog.gz"
cmp "$scratch/root/usr/share/doc/lexdrill/changelog.gz" "$scratch/expected-changelog.gz" ||
  fail "the packaged changelog is not debian/changelog gzipped with -9n"
cmp "$scratch/root/usr/share/doc/lexdrill/copyright" "$source/debian/copyright" ||
  fail "the packaged copyright file is not debian/copyright"
stripped=no
[ "$build_type" = Release ] && stripped=yes
check_stripped "$scratch/root/usr/bin/lexdrill" "$stripped"
check_shared_runtime "$scratch/root/usr/bin/lexdrill"
check_binary "$scratch/root/usr/bin/lexdrill" "$source" \
  "$scratch/root/usr/share/doc/lexdrill/examples"
echo "package_test: $(basename "$deb") (Depends: $depends; Recommends: ${recommends:-nothing})" \
  "is complete and runs"
