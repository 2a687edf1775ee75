#!/usr/bin/env bash
# A package as Debian checks it: lintian with every tag shown (-I --pedantic), and
# hardening-check on every ELF file it holds.
#
#   lint_test.sh PACKAGE...      each a .deb, or a .changes (its .debs)
#
# lintian must show no tag at all: no error and no warning, and no info or pedantic tag but
# those listed in EXPLAINED below, each with the reason it stays. hardening-check must find
# each binary position-independent, with the stack protector, with fortified functions, with
# read-only relocations and bound at once; control-flow protection (-fcf-protection) is not
# asked for. Both print their whole report.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

[ $# -gt 0 ] || fail "usage: lint_test.sh PACKAGE..."
for tool in lintian hardening-check dpkg-deb file; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps debian)"
done

# Info and pedantic tags that may stay, as "TAG reason": none so far.
EXPLAINED=()

explained() {
  local entry
  for entry in "${EXPLAINED[@]}"; do
    [ "${entry%% *}" = "$1" ] && return 0
  done
  return 1
}

# The hardening-check lines that must say yes.
HARDENING=("Position Independent Executable" "Stack protected" "Fortify Source functions"
  "Read-only relocations" "Immediate binding")

for package in "$@"; do
  [ -f "$package" ] || fail "no package $package"
  status=0
  lintian -I --pedantic --tag-display-limit 0 "$package" >"$scratch/lintian.out" \
    2>"$scratch/lintian.err" || status=$?
  echo "lint_test: lintian -I --pedantic $(basename "$package"):"
  sed 's/^/  /' "$scratch/lintian.out"
  # lintian's own remarks (running as root, say) are no tags; anything else on its standard
  # error is a failure to check.
  if grep -v -e '^running with root privileges is not recommended!$' "$scratch/lintian.err" |
    grep -q .; then
    fail "lintian: $(cat "$scratch/lintian.err")"
  fi
  [ "$status" -eq 0 ] || fail "lintian exited with $status"
  while read -r severity _ tag _; do
    case "$severity" in
      E: | W:) fail "lintian: $severity $tag on $(basename "$package")" ;;
      *) explained "$tag" || fail "lintian: $severity $tag is not explained in lint_test.sh" ;;
    esac
  done < <(grep -E '^[A-Z]: ' "$scratch/lintian.out" || true)
  [ -s "$scratch/lintian.out" ] || echo "  (no tag)"

  debs=("$package")
  if [[ $package == *.changes ]]; then
    mapfile -t debs < <(sed -n '/^Files:/,/^[^ ]/s/^ .* \([^ ]*\.deb\)$/\1/p' "$package" |
      sed "s|^|$(dirname "$package")/|")
    [ ${#debs[@]} -gt 0 ] || fail "$package lists no .deb"
  fi
  for deb in "${debs[@]}"; do
    root="$scratch/$(basename "$deb" .deb)"
    rm -rf "$root"
    dpkg-deb --extract "$deb" "$root"
    while IFS= read -r -d '' binary; do
      file --brief "$binary" | grep -q '^ELF .* executable\|^ELF .* shared object' || continue
      [[ $binary == */usr/lib/debug/* ]] && continue  # the debug symbols, no code
      status=0
      hardening-check --nocfprotection "$binary" >"$scratch/hardening.out" 2>&1 || status=$?
      sed "s|$root||" "$scratch/hardening.out"
      [ "$status" -eq 0 ] || fail "hardening-check failed on ${binary#"$root"}"
      for check in "${HARDENING[@]}"; do
        grep -q "^ $check: yes" "$scratch/hardening.out" ||
          fail "hardening-check: ${binary#"$root"}: $check is not yes"
      done
    done < <(find "$root" -type f -print0)
  done
done
echo "lint_test: $# package(s): no lintian tag, every binary hardened"
