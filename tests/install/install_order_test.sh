#!/usr/bin/env bash
# `sudo make install` as the first command in a fresh checkout, and what a user does after it.
#
#   install_order_test.sh CHECKOUT DEB
#
# A copy of CHECKOUT's files (those git tracks or does not ignore, as in the working tree) is
# owned by a throwaway unprivileged user, a uid no account has. Then:
# 1. root runs `make install PREFIX=/usr DESTDIR=<scratch>` in it, the first command there;
#    afterwards every path in the copy is still the user's;
# 2. the user runs `make package` (which failed on a build directory root had left), and its
#    .deb is DEB byte for byte: DEB was made in another directory, and with the same
#    SOURCE_DATE_EPOCH (the caller's) two builds give the same package;
# 3. root runs `make uninstall` with the same PREFIX and DESTDIR, which leaves DESTDIR empty,
#    and the copy is still all the user's.
# Root switches to the user with setpriv. Run as anyone but root, the check cannot switch users
# and says so, passing. JOBS is passed on to make.
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/common.sh"

[ $# -eq 2 ] || fail "usage: install_order_test.sh CHECKOUT DEB"
checkout=$(realpath "$1")
deb=$(realpath "$2")
[ -f "$deb" ] || fail "no package $deb"
if [ "$(id -u)" -ne 0 ]; then
  echo "install_order_test: SKIPPED: only root can run make install as root and the rest as" \
    "another user (CI runs as root)"
  exit 0
fi
command -v setpriv >/dev/null || fail "setpriv is missing (util-linux)"
jobs=${JOBS:-2}

uid=$(unused_id)
as_user() {
  setpriv --reuid="$uid" --regid="$uid" --clear-groups env HOME="$scratch/home" "$@"
}
# owned_by_others: every path in the copy that is not the user's.
owned_by_others() {
  find "$copy" ! -uid "$uid" -printf '%u:%g %p\n'
}

chmod 0755 "$scratch"
copy=$scratch/lexdrill
mkdir -p "$copy" "$scratch/home"
copy_checkout "$checkout" "$copy"
chown -R "$uid:$uid" "$copy" "$scratch/home"
stage=$scratch/stage
mkdir "$stage"

# 1. Root's install, the first command in the copy.
make -C "$copy" install PREFIX=/usr DESTDIR="$stage" JOBS="$jobs" >"$scratch/install.log" 2>&1 ||
  fail "make install as root failed:"$'\n'"$(tail -n 30 "$scratch/install.log")"
[ -x "$stage/usr/bin/lexdrill" ] || fail "make install installed no $stage/usr/bin/lexdrill"
[ -z "$(owned_by_others)" ] ||
  fail "after root's make install, not the user's:"$'\n'"$(owned_by_others | head -n 20)"
echo "install_order_test: root's make install first: the copy is still all the user's"

# 2. The user's package, the same as DEB.
as_user make -C "$copy" package JOBS="$jobs" >"$scratch/package.log" 2>&1 ||
  fail "the user's make package failed:"$'\n'"$(tail -n 30 "$scratch/package.log")"
made=$(find "$copy/build-release" -maxdepth 1 -name '*.deb')
[ -n "$made" ] || fail "the user's make package made no .deb"
cmp "$made" "$deb" || fail "the package made in $copy differs from $deb (the same SOURCE_DATE_EPOCH)"
echo "install_order_test: then the user's make package: byte for byte the package made elsewhere"

# 3. Root's uninstall.
make -C "$copy" uninstall PREFIX=/usr DESTDIR="$stage" >"$scratch/uninstall.log" 2>&1 ||
  fail "make uninstall as root failed:"$'\n'"$(cat "$scratch/uninstall.log")"
bash "$here/install_test.sh" --removed "$stage"
[ -z "$(owned_by_others)" ] ||
  fail "after root's make uninstall, not the user's:"$'\n'"$(owned_by_others | head -n 20)"
echo "install_order_test: root's make uninstall removed all it had installed"
