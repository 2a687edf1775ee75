# Shared by the install, package and manual page checks (sourced, not run).

# fail MESSAGE...: the check's verdict, on standard error.
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A scratch directory for the whole check, removed when it ends.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/lexdrill-install.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# cache_value BUILD KEY: the value of KEY in BUILD's CMakeCache.txt.
cache_value() {
  sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"
}

# check_binary BINARY SOURCE [EXAMPLES]: BINARY's whole runs on redirected streams against the
# transcripts (also on EXAMPLES/spanish.tsv, of the example word lists installed beside it),
# --version and --help, as the package's autopkgtest checks the installed drill
# (SOURCE/debian/tests/transcripts).
check_binary() {
  # Where the drill refuses to start (the system's version read as too old), that is said and
  # its runs are not checked; the rest of the check goes on.
  local refusal
  refusal=$(cd / && env -i PATH=/usr/bin:/bin setsid --wait "$(realpath "$1")" </dev/null 2>&1) ||
    true
  if [[ $refusal == *R6004* ]]; then
    echo "the drill refuses to start on this system (kernel release $(uname -r)):" \
      "its transcripts are not checked" >&2
    return 0
  fi
  bash "$2/debian/tests/transcripts" "$1" ${3:+"$3"} >"$scratch/transcripts.log" 2>&1 ||
    fail "$1, debian/tests/transcripts:"$'\n'"$(cat "$scratch/transcripts.log")"
}

# check_shared_runtime BINARY: BINARY loads the system's C++ run-time (libstdc++.so.6), so that
# the run-time's updates reach it.
check_shared_runtime() {
  local needed
  needed=$(readelf --dynamic "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' | paste -sd' ')
  [[ " $needed " == *" libstdc++.so.6 "* ]] || fail "$1 needs '$needed', not libstdc++.so.6"
}

# check_directories ROOT: every directory under ROOT (ROOT too) has mode 0755.
check_directories() {
  local wrong
  wrong=$(find "$1" -type d ! -perm 0755 -printf '%m %p\n')
  [ -z "$wrong" ] || fail "directories not 0755:"$'\n'"$wrong"
}

# unused_id: a number that no account has as its uid and no group as its gid.
unused_id() {
  local id=61000
  while getent passwd "$id" >/dev/null || getent group "$id" >/dev/null; do
    id=$((id + 1))
  done
  echo "$id"
}

# copy_checkout CHECKOUT DIRECTORY: the files of CHECKOUT that git tracks or does not ignore, as
# they are in its working tree, into DIRECTORY: what a clean clone of it would hold, with the
# changes not yet committed.
copy_checkout() {
  mkdir -p "$2"
  (cd "$1" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' path; do
      [ -e "$path" ] || [ -L "$path" ] && printf '%s\0' "$path"
    done | tar --null -T - -cf -) | tar -xf - -C "$2"
}

# check_stripped BINARY EXPECTED: EXPECTED is yes (no symbol table left, and none of the
# compilers' .comment and .note sections) or no (symbols kept).
check_stripped() {
  local actual=no sections
  sections=$(readelf --section-headers --wide "$1")
  grep -q '\.symtab' <<<"$sections" || actual=yes
  [ "$actual" = "$2" ] || fail "$1: stripped is $actual, expected $2"
  if [ "$2" = yes ]; then
    ! grep -qE ' \.(comment|note) ' <<<"$sections" || fail "$1 keeps a .comment or .note section"
  fi
}

# check_mode PATH MODE: the file's permission bits, in octal.
check_mode() {
  local actual
  actual=$(stat -c %a "$1")
  [ "$actual" = "$2" ] || fail "$1 has mode $actual, expected $2"
}

# check_files ROOT PATH...: the files (and links) under ROOT are exactly the PATHs given,
# relative to ROOT; directories do not count.
check_files() {
  local root=$1 actual expected
  shift
  actual=$(cd "$root" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
  expected=$(printf '%s\n' "$@" | LC_ALL=C sort)
  [ "$actual" = "$expected" ] ||
    fail "files under $root:"$'\n'"$actual"$'\n'"expected:"$'\n'"$expected"
}
