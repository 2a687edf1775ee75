# Counts the system calls of an `strace -f -o FILE` trace: reads from standard input, writes to
# standard output (each with the bytes they moved and how many moved more than one byte), the
# polls and selects that wait on standard input, and every other call, also by name.
#   awk -f bench/count-syscalls.awk TRACE
# prints one line: reads=N read_bytes=N read_multi=N writes=N write_bytes=N write_multi=N
# other=N other_names=name:N,name:N,... (most frequent first) polls0=N calls=N
# names=name:N,... (every call, reads and writes too)
#
# A trace of strace attached for a while (-p) ends with the call in progress when it let go,
# marked "<detached ...>": the wait for the next key, which belongs to no key typed meanwhile,
# so it is not counted. The call in progress when strace attached shows as restart_syscall.

/^[0-9]+ +[a-z0-9_]+\(/ {
  if (index($0, "<detached ...>")) next
  call = $0
  sub(/^[0-9]+ +/, "", call)
  name = call
  sub(/\(.*/, "", name)
  calls++
  all_names[name]++
  if ((name == "poll" || name == "ppoll") && call ~ /^[a-z]+\(\[[^]]*\{fd=0,/) polls0++
  if ((name == "select" || name == "pselect6") && call ~ /^[a-z0-9]+\([0-9]+, \[([0-9]+ )*0[] ]/)
    polls0++
  # The result: the last " = N" of the line (what follows it holds no "=").
  result = 0
  if (match(call, / = -?[0-9]+[^=]*$/)) {
    result = substr(call, RSTART + 3) + 0
  }
  if (name == "read" && call ~ /^read\(0,/) {
    reads++
    if (result > 0) read_bytes += result
    if (result > 1) read_multi++
    next
  }
  if (name == "write" && call ~ /^write\(1,/) {
    writes++
    if (result > 0) write_bytes += result
    if (result > 1) write_multi++
    next
  }
  other++
  by_name[name]++
}

# by_count COUNTS: "name:N,..." of an array of counts, most frequent first (a small insertion
# sort: a few dozen names at most).
function by_count(counts,    keys, n, i, j, k, list) {
  n = 0
  for (k in counts) keys[++n] = k
  for (i = 2; i <= n; i++) {
    k = keys[i]
    for (j = i - 1; j >= 1 && (counts[keys[j]] < counts[k] ||
         (counts[keys[j]] == counts[k] && keys[j] > k)); j--) keys[j + 1] = keys[j]
    keys[j + 1] = k
  }
  list = ""
  for (i = 1; i <= n; i++) list = list (i > 1 ? "," : "") keys[i] ":" counts[keys[i]]
  return list
}

END {
  printf "reads=%d read_bytes=%d read_multi=%d writes=%d write_bytes=%d write_multi=%d other=%d other_names=%s polls0=%d calls=%d names=%s\n",
    reads, read_bytes, read_multi, writes, write_bytes, write_multi, other, by_count(by_name),
    polls0, calls, by_count(all_names)
}
