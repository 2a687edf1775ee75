#!/usr/bin/env bash
# scripts/install-deps on a machine made of stubs: PATH holds only the few tools the script
# runs and stand-ins for apt-get, apt-cache, id and clang++, so that each group meets a bare
# machine (or a partly equipped one) and the test sees exactly what apt-get is asked.
#
#   install_deps_test.sh SCRIPT
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

[ $# -eq 1 ] || fail "usage: install_deps_test.sh SCRIPT"
script=$(realpath "$1")
arch=$(uname -m)

# The machine's package manager, shared by the stand-in apt-get and the set-up of each case:
# installing a package puts what it provides in place, a command in bin/ (as a link to
# /bin/true) or clang's runtime libraries in the stub clang's resource directory.
write_package_manager() {
  cat >"$1/packages.sh" <<STUB
machine=$1
arch=$arch
STUB
  cat >>"$1/packages.sh" <<'STUB'
resource=$machine/llvm/lib/clang/resource
# install_clang VERSION: a clang++ that lives in llvm-VERSION/bin, as Debian's does.
install_clang() {
  mkdir -p "$machine/llvm-$1/bin" "$resource/lib/linux"
  printf '#!/bin/bash\ncase "$1" in\n%s\n%s\nesac\n' \
    "--version) echo 'clang version $1.0.1' ;;" \
    "-print-resource-dir) echo '$resource' ;;" >"$machine/llvm-$1/bin/clang"
  chmod +x "$machine/llvm-$1/bin/clang"
  ln -s "$machine/llvm-$1/bin/clang" "$machine/bin/clang++"
}
# install_runtime NAME: clang's runtime library libclang_rt.NAME.
install_runtime() {
  touch "$resource/lib/linux/libclang_rt.$1-$arch.a"
}
install_package() {
  case "$1" in
    clang) install_clang "$(cat "$machine/clang-version")" ;;
    libclang-rt-*-dev | libclang-common-*-dev)
      for name in asan ubsan_standalone fuzzer; do install_runtime "$name"; done ;;
    *) for command in $(sed -n "s/^$1 //p" "$machine/provides"); do
         ln -s /bin/true "$machine/bin/$command"
       done ;;
  esac
}
STUB
  cat >"$1/provides" <<'LIST'
cmake cmake
g++ g++
tmux tmux
screen screen
man-db man
groff-base groff
mandoc mandoc
strace strace
python3 python3
dpkg-dev dpkg-shlibdeps
file file
g++-aarch64-linux-gnu aarch64-linux-gnu-g++
g++-s390x-linux-gnu s390x-linux-gnu-g++
qemu-user-static qemu-aarch64-static qemu-s390x-static
debhelper dh
lintian lintian
devscripts hardening-check
autopkgtest autopkgtest
git git
LIST
}

# write_stubs MACHINE: bin/ with the tools the script runs, apt-get (which logs each call; a
# download writes a stand-in .deb named as apt names it), apt-cache (which knows the packages in
# known-packages), dpkg (whose foreign architectures are the lines of MACHINE/foreign),
# dpkg-deb (which unpacks a stand-in into the files a libcsv package has) and id (root). The
# cross compilers' trees are MACHINE/usr/TRIPLE, each with its libcsv unless the case says.
write_stubs() {
  local machine=$1 tool triple
  mkdir -p "$machine/bin"
  for tool in env sed readlink uname grep mktemp mkdir cp rm; do
    ln -s "$(command -v "$tool")" "$machine/bin/$tool"
  done
  for triple in aarch64-linux-gnu s390x-linux-gnu; do
    mkdir -p "$machine/usr/$triple/include" "$machine/usr/$triple/lib"
    touch "$machine/usr/$triple/include/csv.h" "$machine/usr/$triple/lib/libcsv.so.3"
  done
  touch "$machine/foreign"
  cat >"$machine/bin/dpkg" <<STUB
#!/bin/bash
PATH=/usr/bin:/bin
echo "dpkg \$*" >>"$machine/apt.log"
case "\$1" in
  --print-foreign-architectures) cat "$machine/foreign" ;;
  --add-architecture) echo "\$2" >>"$machine/foreign" ;;
esac
STUB
  cat >"$machine/bin/dpkg-deb" <<'STUB'
#!/bin/bash
PATH=/usr/bin:/bin
# dpkg-deb -x DEB DIR, for DEB a stand-in NAME_VERSION_ARCH.deb
arch=${2##*_}
arch=${arch%.deb}
triple=aarch64-linux-gnu
[ "$arch" = s390x ] && triple=s390x-linux-gnu
mkdir -p "$3/usr/include" "$3/usr/lib/$triple"
case "$2" in
  *libcsv-dev_*) touch "$3/usr/include/csv.h" "$3/usr/lib/$triple/libcsv.so" ;;
  *libcsv3_*) touch "$3/usr/lib/$triple/libcsv.so.3" ;;
esac
STUB
  write_package_manager "$machine"
  printf '#!/bin/bash\necho 0\n' >"$machine/bin/id"
  cat >"$machine/bin/apt-cache" <<STUB
#!/bin/bash
[ "\$1" = show ] && /usr/bin/grep -qx "\$2" "$machine/known-packages"
STUB
  cat >"$machine/bin/apt-get" <<STUB
#!/bin/bash
PATH=/usr/bin:/bin
source "$machine/packages.sh"
echo "\$DEBIAN_FRONTEND \$*" >>"$machine/apt.log"
if [ "\$1" = download ]; then
  shift 2 # -o OPTION
  for package in "\$@"; do echo "\$package" >"\${package%%:*}_1_\${package#*:}.deb"; done
  exit 0
fi
[ "\$1" = install ] || exit 0
shift 3 # -y --no-install-recommends
for package in "\$@"; do install_package "\$package"; done
STUB
  chmod +x "$machine/bin/id" "$machine/bin/apt-cache" "$machine/bin/apt-get" \
    "$machine/bin/dpkg" "$machine/bin/dpkg-deb"
}

# What the script finds by a file on this machine itself (headers, a package's list) is wanted
# only where this machine lacks it.
gtest=""
[ -f /usr/include/gtest/gtest.h ] || gtest=" libgtest-dev"
headers=""
[ -f /usr/include/term.h ] || headers=" libncurses-dev"
[ -f /usr/include/csv.h ] || headers+=" libcsv-dev"
debian_files=""
[ -f /usr/share/build-essential/essential-packages-list ] || debian_files+=" build-essential"

# Each case: a name; the machine before (commands there; the version of the clang there, or
# "apt:N" for no clang and version N in apt; the runtimes there; which runtime package apt
# knows); the arguments; the exit code; the apt-get installs expected, rounds separated by
# ";", "-" for none.
cases=(
  "bare, build||apt:17||rt|build|0|cmake g++$headers"
  "bare, test||apt:17||rt|test|0|cmake g++$headers$gtest tmux screen man-db groff-base mandoc"
  "bare, bench||apt:17||rt|bench|0|cmake g++$headers strace tmux python3"
  "bare, cross||apt:17||rt|cross|0|g++-aarch64-linux-gnu g++-s390x-linux-gnu qemu-user-static"
  "cross: one compiler there|aarch64-linux-gnu-g++ qemu-aarch64-static qemu-s390x-static|apt:17||rt|cross|0|g++-s390x-linux-gnu"
  "bare, package||apt:17||rt|package|0|dpkg-dev file"
  "bare, format||apt:17||rt|format|0|clang-format"
  "bare, debian||apt:17||rt|debian|0|cmake g++$headers$gtest tmux screen man-db groff-base mandoc dpkg-dev file debhelper lintian devscripts autopkgtest git$debian_files"
  "debian, the tests' tools there|cmake g++ tmux screen man groff mandoc dpkg-shlibdeps file|apt:17||rt|debian|0|debhelper lintian devscripts autopkgtest git$headers$gtest$debian_files"
  "bare, tmux in two groups||apt:17||rt|bench test|0|cmake g++$headers strace tmux python3 screen man-db groff-base mandoc$gtest"
  "build there|cmake g++|apt:17||rt|build|0|${headers# }"
  "only what is missing|cmake tmux|apt:17||rt|test|0|g++$headers$gtest screen man-db groff-base mandoc"
  "sanitize: clang, then its own runtime||apt:17||rt|sanitize|0|clang;libclang-rt-17-dev"
  "fuzz: clang there, its runtime missing||19|none|rt|fuzz|0|libclang-rt-19-dev"
  "sanitize: runtime there||15|asan ubsan_standalone|rt|sanitize|0|-"
  "fuzz: the fuzzer runtime missing||15|asan ubsan_standalone|rt|fuzz|0|libclang-rt-15-dev"
  "sanitize: the runtime in libclang-common||14|none|common|sanitize|0|libclang-common-14-dev"
  "no group||apt:17||rt||2|-"
  "unknown group||apt:17||rt|tests|2|-"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name commands clang runtimes known groups code expected <<<"$entry"
  machine="$scratch/${name//[^a-z0-9]/-}"
  write_stubs "$machine"
  for command in $commands; do ln -s /bin/true "$machine/bin/$command"; done
  version=${clang#apt:}
  echo "$version" >"$machine/clang-version"
  if [ "$clang" = "$version" ]; then
    (
      source "$machine/packages.sh"
      install_clang "$clang"
      for runtime in $runtimes; do
        [ "$runtime" = none ] || install_runtime "$runtime"
      done
    )
  fi
  case "$known" in
    rt) echo "libclang-rt-$version-dev" >"$machine/known-packages" ;;
    common) echo "libclang-common-$version-dev" >"$machine/known-packages" ;;
  esac
  touch "$machine/apt.log"
  status=0
  # shellcheck disable=SC2086 # the groups are words
  PATH=$machine/bin INSTALL_DEPS_CROSS_ROOT=$machine/usr /bin/bash "$script" $groups \
    >"$machine/out" 2>&1 </dev/null || status=$?
  [ "$status" -eq "$code" ] ||
    fail "$name: exit $status, expected $code:"$'\n'"$(cat "$machine/out")"
  # What apt-get was asked: the lists updated once, before the first install, then one
  # install per round; always non-interactive, with apt's progress shown (no -q).
  # The packages of each round in name order, so that the order within a round is free.
  actual=$(sed -n 's/^noninteractive install -y --no-install-recommends //p' "$machine/apt.log" |
    while read -r line; do tr ' ' '\n' <<<"$line" | sort | paste -sd' '; done | paste -sd';')
  [ "$expected" = - ] && expected=""
  expected=$(tr ';' '\n' <<<"$expected" |
    while read -r line; do tr ' ' '\n' <<<"$line" | sort | paste -sd' '; done | paste -sd';')
  [ "$actual" = "$expected" ] ||
    fail "$name: apt-get installed '$actual', expected '$expected':"$'\n'"$(cat "$machine/apt.log")"
  if [ -n "$expected" ]; then
    [ "$(head -n 1 "$machine/apt.log")" = "noninteractive update" ] ||
      fail "$name: the first apt-get call is not the update:"$'\n'"$(cat "$machine/apt.log")"
    [ "$(grep -c update "$machine/apt.log")" -eq 1 ] || fail "$name: more than one update"
  else
    ! grep -qv '^dpkg --print' "$machine/apt.log" ||
      fail "$name: apt-get was called:"$'\n'"$(cat "$machine/apt.log")"
  fi
  ! grep -q -- ' -q' "$machine/apt.log" || fail "$name: apt-get was made quiet"
  echo "install_deps_test: $name: ${expected:-nothing installed}"
done

# The cross targets' libcsv: where a tree lacks it, the target's architecture is added (once),
# the lists updated, and its two packages downloaded and unpacked into the tree; where both
# trees have it, nothing is asked. arm64 is known already, s390x is not.
machine="$scratch/cross-libraries"
write_stubs "$machine"
for command in aarch64-linux-gnu-g++ s390x-linux-gnu-g++ qemu-aarch64-static qemu-s390x-static; do
  ln -s /bin/true "$machine/bin/$command"
done
rm "$machine/usr/aarch64-linux-gnu/lib/libcsv.so.3" "$machine/usr/s390x-linux-gnu/include/csv.h"
echo arm64 >"$machine/foreign"
touch "$machine/apt.log"
PATH=$machine/bin INSTALL_DEPS_CROSS_ROOT=$machine/usr /bin/bash "$script" cross \
  >"$machine/out" 2>&1 </dev/null || fail "cross libraries: exit $?:"$'\n'"$(cat "$machine/out")"
calls=$(grep -v '^dpkg --print' "$machine/apt.log")
expected_calls="dpkg --add-architecture s390x
noninteractive update
noninteractive download -o APT::Sandbox::User=root libcsv3:arm64 libcsv-dev:arm64
noninteractive download -o APT::Sandbox::User=root libcsv3:s390x libcsv-dev:s390x"
[ "$calls" = "$expected_calls" ] || fail "cross libraries: calls:"$'\n'"$calls"
for triple in aarch64-linux-gnu s390x-linux-gnu; do
  for file in include/csv.h lib/libcsv.so lib/libcsv.so.3; do
    [ -e "$machine/usr/$triple/$file" ] || fail "cross libraries: no $triple/$file"
  done
done
[ "$(cat "$machine/foreign")" = $'arm64\ns390x' ] || fail "cross libraries: $(cat "$machine/foreign")"
: >"$machine/apt.log"
PATH=$machine/bin INSTALL_DEPS_CROSS_ROOT=$machine/usr /bin/bash "$script" cross \
  >"$machine/out" 2>&1 </dev/null || fail "cross libraries again: exit $?"
[ ! -s "$machine/apt.log" ] || fail "cross libraries there: calls:"$'\n'"$(cat "$machine/apt.log")"
echo "install_deps_test: cross libraries: unpacked where missing, then left alone"

# Not root: apt-get through sudo when there is one; without it, a refusal naming what is
# missing, and no apt-get.
for with_sudo in yes no; do
  machine="$scratch/user-sudo-$with_sudo"
  write_stubs "$machine"
  printf '#!/bin/bash\necho 1000\n' >"$machine/bin/id"
  if [ "$with_sudo" = yes ]; then
    printf '#!/bin/bash\necho sudo >>"%s/apt.log"\nexec "$@"\n' "$machine" >"$machine/bin/sudo"
    chmod +x "$machine/bin/sudo"
  fi
  touch "$machine/apt.log"
  status=0
  PATH=$machine/bin /bin/bash "$script" build >"$machine/out" 2>&1 </dev/null || status=$?
  if [ "$with_sudo" = yes ]; then
    [ "$status" -eq 0 ] || fail "with sudo: exit $status:"$'\n'"$(cat "$machine/out")"
    calls=$'sudo\nnoninteractive update\nsudo\n'
    calls+="noninteractive install -y --no-install-recommends cmake g++$headers"
    [ "$(cat "$machine/apt.log")" = "$calls" ] ||
      fail "with sudo: apt-get calls:"$'\n'"$(cat "$machine/apt.log")"
  else
    [ "$status" -eq 1 ] || fail "without sudo: exit $status, expected 1"
    [ ! -s "$machine/apt.log" ] || fail "without sudo: apt-get was called"
    grep -q "need root (or sudo) to install: cmake g++$headers" "$machine/out" ||
      fail "without sudo: $(cat "$machine/out")"
  fi
  echo "install_deps_test: not root, sudo $with_sudo: as expected"
done
