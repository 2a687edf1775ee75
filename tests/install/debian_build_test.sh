#!/usr/bin/env bash
# The package built the Debian way, from debian/, on a clean copy of the checkout.
#
#   debian_build_test.sh [--nocheck] CHECKOUT DEB
#
# `dpkg-buildpackage -us -uc` on a copy of CHECKOUT's files (those git tracks or does not
# ignore, as in the working tree): it must build the source package and the binary packages,
# with dh_auto_test running every test through ctest. With --nocheck
# (DEB_BUILD_OPTIONS=nocheck) no test is built or run; the build is then configured again as
# debian/rules does it without nocheck, and `dh_auto_test --no-act` must name CMake's test
# target, for which ctest knows the tests. Then lint_test.sh on what it made (the .changes: the
# source package, the package and its debug symbols), and its package against DEB, the one
# `make package` made with the same SOURCE_DATE_EPOCH: the same control fields but the
# installed size, the same paths with the same modes and owners, the same bytes in every file
# but the binary (Debian builds it with its own flags), and that binary, linked with the
# system's C++ run-time, passing the package's autopkgtest (debian/tests/transcripts). JOBS
# caps the build's parallel jobs (DEB_BUILD_OPTIONS=parallel).
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/common.sh"

nocheck=no
if [ "${1:-}" = --nocheck ]; then
  nocheck=yes
  shift
fi
[ $# -eq 2 ] || fail "usage: debian_build_test.sh [--nocheck] CHECKOUT DEB"
checkout=$(realpath "$1")
deb=$(realpath "$2")
[ -f "$deb" ] || fail "no package $deb"
for tool in dpkg-buildpackage dh dpkg-deb; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps debian)"
done

copy=$scratch/lexdrill
copy_checkout "$checkout" "$copy"

options="parallel=${JOBS:-$(nproc)}"
[ "$nocheck" = yes ] && options+=" nocheck"
status=0
(cd "$copy" && DEB_BUILD_OPTIONS=$options dpkg-buildpackage -us -uc) >"$scratch/build.log" 2>&1 ||
  status=$?
[ "$status" -eq 0 ] ||
  fail "dpkg-buildpackage failed ($status):"$'\n'"$(tail -n 40 "$scratch/build.log")"
if [ "$nocheck" = yes ]; then
  ! grep -q 'Test command:' "$scratch/build.log" || fail "a test ran with nocheck"
  # The build as it is without nocheck, configured again through debian/rules: dh_auto_test
  # would run CMake's test target, which is ctest with every test.
  (cd "$copy" && debian/rules override_dh_auto_configure) >"$scratch/configure.log" 2>&1 ||
    fail "configuring with the tests failed:"$'\n'"$(tail -n 20 "$scratch/configure.log")"
  runs=$(cd "$copy" && dh_auto_test --buildsystem=cmake --no-act 2>&1)
  grep -Eq '^[[:space:]]*cd obj-[^ ]* && make .* test( |$)' <<<"$runs" ||
    fail "dh_auto_test would not run the tests:"$'\n'"$runs"
  tests=$(cd "$copy"/obj-* && ctest -N | sed -n 's/^Total Tests: //p')
  [ "${tests:-0}" -gt 0 ] || fail "ctest knows no test in the Debian build"
  echo "debian_build_test: built without the tests; with them, dh_auto_test would run" \
    "'$(sed 's/^[[:space:]]*//' <<<"$runs")'; ctest knows $tests tests before the build" \
    "(each test executable adds its own as it is built)"
else
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$scratch/build.log") ||
    fail "dh_auto_test ran no ctest"
  [[ $summary == "100% tests passed, 0 tests failed"* ]] || fail "dh_auto_test: $summary"
  echo "debian_build_test: dh_auto_test ran ctest: $summary"
fi
changes=$(find "$scratch" -maxdepth 1 -name '*.changes')
built=$(find "$scratch" -maxdepth 1 -name "$(basename "$deb")")
[ -n "$changes" ] && [ -n "$built" ] || fail "dpkg-buildpackage made no $(basename "$deb")"
grep -q '^Architecture: source ' "$changes" || fail "$(basename "$changes") holds no source package"
bash "$here/lint_test.sh" "$changes"

# The two packages: the control fields.
for field in Package Version Architecture Maintainer Depends Recommends Section Priority \
  Description; do
  [ "$(dpkg-deb --field "$built" "$field")" = "$(dpkg-deb --field "$deb" "$field")" ] ||
    fail "the field $field differs:"$'\n'"$(dpkg-deb --field "$built" "$field")"$'\n'"$(dpkg-deb --field "$deb" "$field")"
done
# The paths, their kinds, modes and owners (dpkg-deb lists the top directory, ./, in one of
# them only).
entries() { dpkg-deb --contents "$1" | awk '$6 != "./" { print $1, $2, $6 }'; }
entries "$built" >"$scratch/built.list"
entries "$deb" >"$scratch/made.list"
diff "$scratch/made.list" "$scratch/built.list" >"$scratch/entries.diff" ||
  fail "the packages' entries differ (make package, dpkg-buildpackage):"$'\n'"$(cat "$scratch/entries.diff")"
# The bytes of every file but the binary; the binary runs.
dpkg-deb --extract "$built" "$scratch/built"
dpkg-deb --extract "$deb" "$scratch/made"
while IFS= read -r -d '' file; do
  path=${file#"$scratch/made/"}
  [ "$path" = usr/bin/lexdrill ] && continue
  cmp "$file" "$scratch/built/$path" || fail "$path differs between the packages"
done < <(find "$scratch/made" -type f -print0)
check_shared_runtime "$scratch/built/usr/bin/lexdrill"
check_binary "$scratch/built/usr/bin/lexdrill" "$copy" \
  "$scratch/built/usr/share/doc/lexdrill/examples"
echo "debian_build_test: dpkg-buildpackage's $(basename "$built") holds what make package's does"
