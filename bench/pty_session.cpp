#include "pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

#include "support/pty_process.h"

extern char** environ;

namespace lexdrill::bench {
namespace {

std::vector<std::string> OwnEnvironment() {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry)
    environment.emplace_back(*entry);
  return environment;
}

// The environment a program sees on the bench's terminal.
std::vector<std::string> TerminalEnvironment() {
  std::vector<std::string> environment;
  for (const std::string& text : OwnEnvironment()) {
    const std::string name = text.substr(0, text.find('='));
    if (name == "TERM" || name == "LANG" || name == "LC_ALL" || name == "LC_CTYPE" ||
        name == "NO87" || name == "INPUTRC" || name == "COLUMNS" || name == "LINES") {
      continue;
    }
    environment.push_back(text);
  }
  environment.push_back("TERM=xterm");
  environment.push_back("LANG=C.UTF-8");
  environment.push_back("INPUTRC=/dev/null");
  return environment;
}

// The bytes waiting on the slave side for the program to read them (-1 when that cannot be
// told). A line-buffered reader counts only whole lines, so its unfinished line reads as 0.
int InputQueued(const Session& session) {
  const char* name = ptsname(session.master);
  if (name == nullptr) return -1;
  const int slave = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (slave < 0) return -1;
  int queued = -1;
  if (ioctl(slave, FIONREAD, &queued) != 0) queued = -1;
  close(slave);
  return queued;
}

// Signals go to the tool's own children only, through the tests' checked helper.
void SignalOrFail(pid_t pid, int signal) {
  const std::string refused = pty::SignalChild(pid, signal);
  if (!refused.empty()) Fail(refused);
}

// strace -f -o path -p pid, its standard output and error into messages, on no terminal.
pty::Launch StraceLaunch(const std::string& pid, const std::string& path, bool writesOnly,
                         int messages) {
  // env finds strace on PATH and execs it in its own place, so the pid is strace's.
  pty::Launch launch;
  launch.command = {"/usr/bin/env", "strace", "-f", "-o", path};
  if (writesOnly) {
    launch.command.insert(launch.command.end(), {"-e", "trace=write", "-xx", "-s", "1000000"});
  } else {
    launch.command.insert(launch.command.end(), {"-s", "1"});
  }
  launch.command.insert(launch.command.end(), {"-p", pid});
  launch.environment = OwnEnvironment();
  launch.input = pty::Stream::File("/dev/null", O_RDONLY);
  launch.output = pty::Stream::Of(messages);
  launch.error = pty::Stream::Of(messages);
  return launch;
}

}  // namespace

Program ProgramOf(Command command) {
  Program program;
  std::size_t first = 0;
  while (first < command.size() &&
         (command[first].starts_with("<") ||
          (command[first].starts_with("+") && command[first].size() > 1))) {
    if (command[first][0] == '<') {
      program.inPath = command[first].substr(1);
    } else {
      program.steps.push_back(command[first].substr(1));
    }
    ++first;
  }
  program.command.assign(command.begin() + static_cast<std::ptrdiff_t>(first), command.end());
  if (program.command.empty()) Fail("a program without a command");
  return program;
}

Session Start(const Program& program) {
  const pty::Terminal terminal = pty::OpenTerminal(pty::kTerminalRows, pty::kTerminalColumns);
  if (terminal.master < 0) FailSystem("no pseudo-terminal");
  pty::Launch launch;
  launch.command = program.command;
  launch.environment = TerminalEnvironment();
  if (!program.inPath.empty()) launch.input = pty::Stream::File(program.inPath, O_RDONLY);
  const pty::Started started = pty::Start(terminal, launch);
  if (started.pid < 0) Fail(started.error);
  Session session;
  session.master = terminal.master;
  session.pid = started.pid;
  session.execAt = started.execAt;
  return session;
}

std::size_t ReadSome(Session& session, milliseconds timeout) {
  if (session.ended) return 0;
  const pty::Read read = pty::ReadSome(session.master, timeout, session.transcript);
  if (read.ended) session.ended = true;
  return read.bytes;
}

std::size_t ReadUntilQuiet(Session& session, milliseconds quiet) {
  std::size_t total = 0;
  for (;;) {
    const std::size_t got = ReadSome(session, quiet);
    if (got == 0) return total;
    total += got;
  }
}

Answer Settle(Session& session, milliseconds quiet, Clock::time_point sentAt) {
  Answer answer;
  const Clock::time_point giveUp = sentAt + kFirstByteWait;
  while (answer.bytes == 0 && !session.ended && Clock::now() < giveUp) {
    const auto left = std::chrono::ceil<milliseconds>(giveUp - Clock::now());
    answer.bytes += ReadSome(session, std::max(left, milliseconds(1)));
    if (answer.bytes > 0) answer.latencyUs = MicrosecondsBetween(sentAt, Clock::now());
  }
  answer.bytes += ReadUntilQuiet(session, quiet);
  return answer;
}

void Send(Session& session, const std::string& bytes) {
  if (!pty::WriteAll(session.master, bytes)) FailSystem("writing to the terminal");
}

Answer Press(Session& session, const std::string& key, milliseconds quiet) {
  const Clock::time_point sentAt = Clock::now();
  Send(session, key);
  return Settle(session, quiet, sentAt);
}

PasteAnswer Paste(Session& session, const std::string& bytes, milliseconds quiet) {
  constexpr milliseconds kStalled{1000};
  constexpr milliseconds kDigestWait{20000};
  PasteAnswer answer;
  const std::size_t before = session.transcript.size();
  const Clock::time_point sentAt = Clock::now();
  std::optional<Clock::time_point> firstAt;
  auto noteFirst = [&] {
    if (!firstAt && session.transcript.size() > before) firstAt = Clock::now();
  };
  Clock::time_point progressAt = sentAt;
  while (answer.sent < bytes.size() && !session.ended && Clock::now() - progressAt < kStalled) {
    pollfd ready{session.master, POLLIN | POLLOUT, 0};
    if (poll(&ready, 1, 10) < 0 && errno != EINTR) FailSystem("poll");
    if (ready.revents & POLLIN) ReadSome(session, milliseconds(0));
    if (ready.revents & POLLOUT) {
      const ssize_t n =
          write(session.master, bytes.data() + answer.sent, bytes.size() - answer.sent);
      if (n > 0) {
        answer.sent += static_cast<std::size_t>(n);
        progressAt = Clock::now();
      } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        FailSystem("writing to the terminal");
      }
    }
    noteFirst();
  }
  // Done once the program has read every byte, stays quiet and uses no more CPU time.
  const Clock::time_point giveUp = Clock::now() + kDigestWait;
  while (!session.ended && Clock::now() < giveUp) {
    const double cpu = CpuMicroseconds(session.pid);
    std::size_t got = 0;
    while (ReadSome(session, quiet) > 0) {
      ++got;
      noteFirst();
    }
    if (got == 0 && InputQueued(session) <= 0 && CpuMicroseconds(session.pid) == cpu) break;
  }
  answer.bytes = session.transcript.size() - before;
  if (firstAt) answer.latencyUs = MicrosecondsBetween(sentAt, *firstAt);
  return answer;
}

bool WaitForText(Session& session, const std::string& text, std::size_t from,
                 milliseconds timeout) {
  const Clock::time_point giveUp = Clock::now() + timeout;
  while (session.transcript.find(text, from) == std::string::npos) {
    if (session.ended || Clock::now() >= giveUp) return false;
    ReadSome(session, milliseconds(10));
  }
  return true;
}

Session StartReady(const Program& program, const std::string& ready, milliseconds quiet,
                   const std::string& dumpPath) {
  Session session = Start(program);
  if (!ready.empty() && !WaitForText(session, ready, 0, kReadyWait)) {
    Dump(dumpPath, session);
    Stop(session);
    Fail(program.command[0] + " never showed '" + ready + "'");
  }
  ReadUntilQuiet(session, quiet);
  return session;
}

int WaitForEnd(Session& session, milliseconds timeout) {
  const Clock::time_point giveUp = Clock::now() + timeout;
  while (!session.ended && Clock::now() < giveUp)
    ReadSome(session, milliseconds(50));
  if (!session.ended) SignalOrFail(session.pid, SIGKILL);
  int status = 0;
  while (waitpid(session.pid, &status, 0) < 0) {
    if (errno != EINTR) FailSystem("waitpid");
  }
  close(session.master);
  session.reaped = true;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void Stop(Session& session) {
  if (session.reaped) return;
  SignalOrFail(session.pid, SIGTERM);
  WaitForEnd(session, milliseconds(5000));
}

void Kill(Session& session) {
  if (session.reaped) return;
  SignalOrFail(session.pid, SIGKILL);
  WaitForEnd(session, milliseconds(5000));
}

void Dump(const std::string& path, const Session& session) {
  if (path.empty()) return;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) FailSystem("open " + path);
  std::fwrite(session.transcript.data(), 1, session.transcript.size(), file);
  std::fclose(file);
}

bool PreciseCpu() {
  return access("/proc/self/schedstat", R_OK) == 0;
}

double CpuMicroseconds(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  if (PreciseCpu()) {
    std::ifstream file(proc + "/schedstat");
    double nanoseconds = 0;
    if (!(file >> nanoseconds)) Fail("cannot read " + proc + "/schedstat");
    return nanoseconds / 1000;
  }
  // utime and stime are the 14th and 15th fields, the 12th and 13th after the name's ")".
  const std::string stat = ReadWholeFile(proc + "/stat");
  std::istringstream fields(stat.substr(stat.rfind(')') + 1));
  std::string field;
  double ticks = 0;
  for (int i = 1; i <= 13 && fields >> field; ++i) {
    if (i >= 12) ticks += std::stod(field);
  }
  return ticks * 1e6 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

Tracer Attach(pid_t tracee, const std::string& path, bool writesOnly) {
  int messages[2];
  if (pipe2(messages, O_CLOEXEC) != 0) FailSystem("pipe2");
  const std::string pid = std::to_string(tracee);
  const pty::Started started =
      pty::Start(pty::Terminal{}, StraceLaunch(pid, path, writesOnly, messages[1]));
  close(messages[1]);
  if (started.pid < 0) {
    close(messages[0]);
    Fail("strace did not attach to " + pid + ": " + started.error);
  }
  Tracer tracer;
  tracer.pid = started.pid;
  tracer.messages = messages[0];
  // strace says "Process N attached" on its standard error once it has the program.
  std::string said;
  const Clock::time_point giveUp = Clock::now() + kReadyWait;
  while (said.find("attached") == std::string::npos) {
    pollfd ready{tracer.messages, POLLIN, 0};
    if (Clock::now() >= giveUp || poll(&ready, 1, 100) < 0) break;
    if (!(ready.revents & (POLLIN | POLLHUP))) continue;
    char buffer[512];
    const ssize_t got = read(tracer.messages, buffer, sizeof buffer);
    if (got <= 0) break;
    said.append(buffer, static_cast<std::size_t>(got));
  }
  if (said.find("attached") == std::string::npos) {
    Detach(tracer);
    Fail("strace did not attach to " + pid + ": " + said);
  }
  return tracer;
}

void Detach(Tracer& tracer) {
  if (tracer.pid < 0) return;
  SignalOrFail(tracer.pid, SIGINT);
  char buffer[512];
  while (read(tracer.messages, buffer, sizeof buffer) > 0) {
  }
  close(tracer.messages);
  int status = 0;
  while (waitpid(tracer.pid, &status, 0) < 0) {
    if (errno != EINTR) FailSystem("waitpid");
  }
  tracer.pid = -1;
}

std::string Letters(std::size_t count, std::size_t from) {
  std::string letters;
  for (std::size_t i = 0; i < count; ++i)
    letters.push_back(static_cast<char>('A' + (from + i) % 26));
  return letters;
}

}  // namespace lexdrill::bench
