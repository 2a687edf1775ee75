# Counts the system calls of an `strace -f -o FILE` trace: reads from standard input, writes to
# standard output (each with the bytes they moved and how many moved more than one byte), and
# every other call, also by name.
#   awk -f bench/count-syscalls.awk TRACE
# prints one line: reads=N read_bytes=N read_multi=N writes=N write_bytes=N write_multi=N
# other=N other_names=name:N,name:N,... (most frequent first)

/^[0-9]+ +[a-z0-9_]+\(/ {
  call = $0
  sub(/^[0-9]+ +/, "", call)
  name = call
  sub(/\(.*/, "", name)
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

END {
  list = ""
  n = 0
  for (k in by_name) { keys[++n] = k }
  # Most frequent first (a small insertion sort: a few dozen names at most).
  for (i = 2; i <= n; i++) {
    k = keys[i]
    for (j = i - 1; j >= 1 && (by_name[keys[j]] < by_name[k] ||
         (by_name[keys[j]] == by_name[k] && keys[j] > k)); j--) keys[j + 1] = keys[j]
    keys[j + 1] = k
  }
  for (i = 1; i <= n; i++) list = list (i > 1 ? "," : "") keys[i] ":" by_name[keys[i]]
  printf "reads=%d read_bytes=%d read_multi=%d writes=%d write_bytes=%d write_multi=%d other=%d other_names=%s\n",
    reads, read_bytes, read_multi, writes, write_bytes, write_multi, other, list
}
