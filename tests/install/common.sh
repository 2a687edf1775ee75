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

# run_transcript BINARY FIXTURES: a whole drill from the all-right answers, detached from any
# terminal, with no environment but PATH and from /, so that nothing of the checkout or of the
# caller's settings helps it. Its output must be the fixture byte for byte, with exit code 0
# and nothing on standard error.
run_transcript() {
  local binary fixtures status=0
  binary=$(realpath "$1")
  fixtures=$(realpath "$2")
  shift 2
  (cd / && env -i PATH=/usr/bin:/bin setsid --wait "$binary" "$@" \
    <"$fixtures/all_right.in" >"$scratch/transcript.out" 2>"$scratch/transcript.err") ||
    status=$?
  [ "$status" -eq 0 ] || fail "$binary exited with $status on all_right.in"
  cmp "$scratch/transcript.out" "$fixtures/all_right.out" ||
    fail "$binary: the transcript differs from all_right.out"
  [ ! -s "$scratch/transcript.err" ] ||
    fail "$binary wrote to standard error: $(head -c 300 "$scratch/transcript.err")"
}

# check_version BINARY VERSION SOURCE: `BINARY --version` names VERSION and has the copyright
# line of SOURCE/LICENSE; `BINARY --help` starts with its usage line. Both exit 0 and write
# nothing on standard error.
check_version() {
  local binary=$1 version=$2 license=$3/LICENSE out
  out=$("$binary" --version 2>"$scratch/version.err") || fail "$binary --version failed"
  [ ! -s "$scratch/version.err" ] || fail "$binary --version wrote to standard error"
  [ "$(sed -n 1p <<<"$out")" = "lexdrill $version" ] ||
    fail "$binary --version: '$(sed -n 1p <<<"$out")', expected 'lexdrill $version'"
  [ "$(sed -n 2p <<<"$out")" = "$(grep -m 1 '^Copyright ' "$license")" ] ||
    fail "$binary --version: the copyright line is not LICENSE's"
  [ "$("$binary" --help | head -n 1)" = "Usage: lexdrill [OPTION]... [FILE]..." ] ||
    fail "$binary --help has no usage line"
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
