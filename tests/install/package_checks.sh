#!/usr/bin/env bash
# The packages and the installs as a user and a Debian maintainer meet them (make test-package),
# run from the checkout's root:
#
#   tests/install/package_checks.sh [--nocheck]
#
# 1. `make package` called under umask 077, in a build directory of its own (PACKAGE_BUILD,
#    default build-package) and with the time stamps of debian/changelog's newest entry (or the
#    SOURCE_DATE_EPOCH given): package_test.sh, then lint_test.sh (lintian, hardening-check);
# 2. `make install` from that build under umask 077 into a staged tree, install_test.sh on it,
#    then `make uninstall`, which must leave the tree empty;
# 3. install_order_test.sh: root's `make install` first in a fresh copy, the user's
#    `make package` after it (under the caller's umask) giving the same .deb byte for byte:
#    the reproducible pair;
# 4. debian_build_test.sh: dpkg-buildpackage on a clean copy, the source package and the
#    binary ones, with its tests (without them with --nocheck), linted and held to the package
#    of step 1.
# Steps 1, 2 and 4 run the package's autopkgtest script (debian/tests/transcripts) on the
# binary they check.
# JOBS (default: the processors) is passed on.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
nocheck=()
[ "${1:-}" = --nocheck ] && nocheck=(--nocheck)
checks=tests/install
build=${PACKAGE_BUILD:-build-package}
export JOBS=${JOBS:-$(nproc)}
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -l debian/changelog -STimestamp)}
export SOURCE_DATE_EPOCH
step() { echo "package_checks: $*"; }

step "make package in $build/ (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH, umask 077)"
(umask 077 && make package RELEASE_BUILD="$build" JOBS="$JOBS")
debs=("$build"/lexdrill_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "no single package in $build/" >&2; exit 1; }
deb=${debs[0]}
bash "$checks/package_test.sh" "$build" "$deb"
bash "$checks/lint_test.sh" "$deb"

step "make install and make uninstall, staged (umask 077)"
staged=$(mktemp -d)
trap 'rm -rf "$staged"' EXIT
(umask 077 && make install PREFIX=/usr DESTDIR="$staged" RELEASE_BUILD="$build" JOBS="$JOBS")
bash "$checks/install_test.sh" --tree "$staged" /usr "$build"
make uninstall PREFIX=/usr DESTDIR="$staged" RELEASE_BUILD="$build"
bash "$checks/install_test.sh" --removed "$staged"

step "root's make install first, then the user's make package"
bash "$checks/install_order_test.sh" . "$deb"

step "dpkg-buildpackage ${nocheck[*]:-with the tests}"
bash "$checks/debian_build_test.sh" "${nocheck[@]}" . "$deb"
step "all passed"
