// bench_pty: a terminal of 80x25 for one program on a pseudo-terminal. It sends keys, reads
// everything the program writes to the terminal and counts the bytes each key costs.
//
//   bench_pty edit --ready TEXT --line TEXT --left N [--ins] --insert TEXT -- PROG ARGS
//       types --line one key at a time at the end of the line, presses Left N times, Ins
//       (with --ins), then types --insert one key at a time in the middle of the line
//   bench_pty run --ready TEXT --answers FILE -- PROG ARGS
//       types each answer of FILE (one per line) one key at a time and Enter after it, and
//       reads on until the program ends
//   bench_pty startup --runs N --ready TEXT -- PROG ARGS ::: PROG ARGS ...
//       time from exec (the child reads the clock right before its execve) to the first byte
//       on the terminal and to TEXT, programs interleaved
//
// edit and run start typing once TEXT has appeared and the output has gone quiet. Common options:
// --quiet-ms Q (default 100): after a key, the program's answer is taken as complete once a first
// byte came (waited for up to 2 s) and then nothing more for Q ms.
// --dump FILE writes everything read from the terminal. The program runs with TERM=xterm,
// LANG=C.UTF-8, INPUTRC=/dev/null, without LC_ALL, LC_CTYPE and NO87. Results go to standard
// output as key=value.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "support.h"

extern char** environ;

namespace lexdrill::bench {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kFirstByteWait{2000};
constexpr milliseconds kReadyWait{5000};
constexpr milliseconds kEndWait{10000};

const std::string kLeft = "\x1b[D";
const std::string kInsert = "\x1b[2~";
const std::string kEnter = "\r";

// The environment a program sees on the bench's terminal.
std::vector<std::string> TerminalEnvironment() {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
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

// One program on its own pseudo-terminal, as seen from the terminal's side.
struct Session {
  int master = -1;
  pid_t pid = -1;
  bool ended = false;  // the slave side is closed: the program is gone
  std::string transcript;
  Clock::time_point execAt;
};

Session Start(const Command& command) {
  int execPipe[2];
  if (pipe2(execPipe, O_CLOEXEC) != 0) FailSystem("pipe2");
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  std::vector<char*> argv = ArgvOf(command);
  const std::vector<std::string> environment = TerminalEnvironment();
  std::vector<char*> envp = ArgvOf(environment);

  // The child takes the time right before its execve into memory shared with us.
  void* shared = mmap(nullptr, sizeof(Clock::time_point), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) FailSystem("mmap");
  auto* execTime = static_cast<Clock::time_point*>(shared);

  Session session;
  session.pid = forkpty(&session.master, nullptr, nullptr, &size);
  if (session.pid < 0) FailSystem("forkpty");
  if (session.pid == 0) {
    close(execPipe[0]);
    *execTime = Clock::now();
    execve(argv[0], argv.data(), envp.data());
    const char failed = 1;
    (void)!write(execPipe[1], &failed, 1);
    _exit(127);
  }
  close(execPipe[1]);
  // The pipe closes at exec (close-on-exec) and holds a byte when exec failed.
  char failed = 0;
  ssize_t got;
  do {
    got = read(execPipe[0], &failed, 1);
  } while (got < 0 && errno == EINTR);
  session.execAt = *execTime;
  munmap(shared, sizeof(Clock::time_point));
  close(execPipe[0]);
  if (got != 0) Fail("cannot run " + command[0]);
  fcntl(session.master, F_SETFL, fcntl(session.master, F_GETFL) | O_NONBLOCK);
  return session;
}

// Reads what is there, waiting up to timeout for it; the number of bytes read.
std::size_t ReadSome(Session& session, milliseconds timeout) {
  if (session.ended) return 0;
  pollfd ready{session.master, POLLIN, 0};
  const int polled = poll(&ready, 1, static_cast<int>(timeout.count()));
  if (polled < 0 && errno != EINTR) FailSystem("poll");
  if (polled <= 0) return 0;
  char buffer[65536];
  const ssize_t got = read(session.master, buffer, sizeof buffer);
  if (got > 0) {
    session.transcript.append(buffer, static_cast<std::size_t>(got));
    return static_cast<std::size_t>(got);
  }
  if (got < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
  session.ended = true;  // EIO: every slave descriptor is closed
  return 0;
}

// Reads until quiet passes without a byte; the number of bytes read.
std::size_t ReadUntilQuiet(Session& session, milliseconds quiet) {
  std::size_t total = 0;
  for (;;) {
    const std::size_t got = ReadSome(session, quiet);
    if (got == 0) return total;
    total += got;
  }
}

// What the program writes in answer to the last key: the bytes from the first one (waited
// for up to kFirstByteWait) until quiet passes without another.
struct Answer {
  std::size_t bytes = 0;
  double latencyUs = 0;  // key sent to first byte
};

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
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(session.master, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd ready{session.master, POLLOUT, 0};
      poll(&ready, 1, 100);
    } else {
      FailSystem("writing to the terminal");
    }
  }
}

Answer Press(Session& session, const std::string& key, milliseconds quiet) {
  const Clock::time_point sentAt = Clock::now();
  Send(session, key);
  return Settle(session, quiet, sentAt);
}

// Reads until text has appeared after offset from; false after the timeout.
bool WaitForText(Session& session, const std::string& text, std::size_t from,
                 milliseconds timeout) {
  const Clock::time_point giveUp = Clock::now() + timeout;
  while (session.transcript.find(text, from) == std::string::npos) {
    if (session.ended || Clock::now() >= giveUp) return false;
    ReadSome(session, milliseconds(10));
  }
  return true;
}

// Reads until the program has closed the terminal, then reaps it: its exit status, or
// 128 + the signal that ended it. A program still there after the timeout is killed.
int WaitForEnd(Session& session, milliseconds timeout) {
  const Clock::time_point giveUp = Clock::now() + timeout;
  while (!session.ended && Clock::now() < giveUp)
    ReadSome(session, milliseconds(50));
  if (!session.ended) kill(session.pid, SIGKILL);
  int status = 0;
  while (waitpid(session.pid, &status, 0) < 0) {
    if (errno != EINTR) FailSystem("waitpid");
  }
  close(session.master);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void Stop(Session& session) {
  kill(session.pid, SIGTERM);
  WaitForEnd(session, milliseconds(5000));
}

void Dump(const std::vector<std::string>& arguments, const Session& session) {
  const std::string path = OptionValue(arguments, "--dump", "");
  if (path.empty()) return;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) FailSystem("open " + path);
  std::fwrite(session.transcript.data(), 1, session.transcript.size(), file);
  std::fclose(file);
}

struct Tally {
  std::vector<double> bytes;
  std::vector<double> latencies;
  void Add(const Answer& answer) {
    bytes.push_back(static_cast<double>(answer.bytes));
    latencies.push_back(answer.latencyUs);
  }
  void Print(const char* name) const {
    double total = 0;
    for (double value : bytes)
      total += value;
    const double mean = bytes.empty() ? 0 : total / static_cast<double>(bytes.size());
    const double low = bytes.empty() ? 0 : *std::min_element(bytes.begin(), bytes.end());
    const double high = bytes.empty() ? 0 : *std::max_element(bytes.begin(), bytes.end());
    std::printf(
        "%s_keys=%zu %s_bytes=%.0f %s_avg=%.2f %s_min=%.0f %s_max=%.0f %s_latency_med_us=%.0f ",
        name, bytes.size(), name, total, name, mean, name, low, name, high, name,
        Median(latencies));
  }
};

Session StartReady(const std::vector<std::string>& arguments, const Command& command,
                   milliseconds quiet) {
  const std::string ready = OptionValue(arguments, "--ready", "");
  Session session = Start(command);
  if (!WaitForText(session, ready, 0, kReadyWait)) {
    Dump(arguments, session);
    Stop(session);
    Fail(command[0] + " never showed '" + ready + "'");
  }
  ReadUntilQuiet(session, quiet);
  return session;
}

int Edit(const std::vector<std::string>& arguments, const Command& command) {
  const milliseconds quiet{OptionNumber(arguments, "--quiet-ms", 100)};
  const std::string line = OptionValue(arguments, "--line", "");
  const int lefts = OptionNumber(arguments, "--left", 0);
  const bool insertKey = HasFlag(arguments, "--ins");
  const std::string inserted = OptionValue(arguments, "--insert", "");

  Session session = StartReady(arguments, command, quiet);
  const std::size_t startBytes = session.transcript.size();
  Tally end, left, insert, middle;
  for (char c : line)
    end.Add(Press(session, std::string(1, c), quiet));
  for (int i = 0; i < lefts; ++i)
    left.Add(Press(session, kLeft, quiet));
  if (insertKey) insert.Add(Press(session, kInsert, quiet));
  for (char c : inserted)
    middle.Add(Press(session, std::string(1, c), quiet));
  Dump(arguments, session);
  Stop(session);

  std::printf("start_bytes=%zu ", startBytes);
  end.Print("eol");
  left.Print("left");
  insert.Print("ins");
  middle.Print("mid");
  std::printf("\n");
  return 0;
}

int Run(const std::vector<std::string>& arguments, const Command& command) {
  const milliseconds quiet{OptionNumber(arguments, "--quiet-ms", 100)};
  const std::string answersText = ReadWholeFile(OptionValue(arguments, "--answers", ""));
  std::vector<std::string> answers;
  std::size_t at = 0;
  while (at < answersText.size()) {
    std::size_t end = answersText.find('\n', at);
    if (end == std::string::npos) end = answersText.size();
    std::string answer = answersText.substr(at, end - at);
    if (!answer.empty() && answer.back() == '\r') answer.pop_back();
    answers.push_back(answer);
    at = end + 1;
  }
  if (answers.empty()) Fail("no answers to type");

  Session session = StartReady(arguments, command, quiet);
  const std::size_t startBytes = session.transcript.size();
  Tally typed, enter;
  std::size_t lastBytes = 0;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    for (char c : answers[i])
      typed.Add(Press(session, std::string(1, c), quiet));
    if (i + 1 < answers.size()) {
      enter.Add(Press(session, kEnter, quiet));
    } else {
      // The last Enter: the score, then the program hands the terminal back and ends.
      const std::size_t before = session.transcript.size();
      Send(session, kEnter);
      const int status = WaitForEnd(session, kEndWait);
      lastBytes = session.transcript.size() - before;
      Dump(arguments, session);
      std::printf("exit=%d ", status);
    }
  }
  std::printf("total_bytes=%zu start_bytes=%zu last_bytes=%zu ", session.transcript.size(),
              startBytes, lastBytes);
  typed.Print("typed");
  enter.Print("enter");
  std::printf("\n");
  return 0;
}

int StartUp(const std::vector<std::string>& arguments, const std::vector<Command>& commands) {
  const int runs = OptionNumber(arguments, "--runs", 31);
  const int warmup = OptionNumber(arguments, "--warmup", 3);
  const std::string ready = OptionValue(arguments, "--ready", "");
  const std::size_t count = commands.size();
  std::vector<std::vector<double>> first(count), shown(count);
  for (int round = 0; round < warmup + runs; ++round) {
    for (std::size_t turn = 0; turn < count; ++turn) {
      const std::size_t i = (turn + static_cast<std::size_t>(round)) % count;
      Session session = Start(commands[i]);
      std::optional<Clock::time_point> firstAt;
      const Clock::time_point giveUp = session.execAt + kReadyWait;
      while (session.transcript.find(ready) == std::string::npos) {
        if (session.ended || Clock::now() >= giveUp) {
          Stop(session);
          Fail(commands[i][0] + " never showed '" + ready + "'");
        }
        if (ReadSome(session, milliseconds(1000)) > 0 && !firstAt) firstAt = Clock::now();
      }
      const Clock::time_point shownAt = Clock::now();
      Stop(session);
      if (round < warmup) continue;
      first[i].push_back(MicrosecondsBetween(session.execAt, *firstAt));
      shown[i].push_back(MicrosecondsBetween(session.execAt, shownAt));
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    std::printf("prog=%zu runs=%d first_med_us=%.0f first_min_us=%.0f ready_med_us=%.0f\n", i, runs,
                Median(first[i]), *std::min_element(first[i].begin(), first[i].end()),
                Median(shown[i]));
  }
  return 0;
}

int Main(const std::vector<std::string>& arguments) {
  const std::vector<Command> commands = CommandsAfter(arguments);
  const std::string mode = arguments.empty() ? "" : arguments[0];
  if (commands.empty() || OptionValue(arguments, "--ready", "").empty()) {
    Fail("usage: bench_pty edit|run|startup --ready TEXT ... -- PROG ARGS");
  }
  signal(SIGPIPE, SIG_IGN);
  if (mode == "edit") return Edit(arguments, commands[0]);
  if (mode == "run") return Run(arguments, commands[0]);
  if (mode == "startup") return StartUp(arguments, commands);
  Fail("unknown mode '" + mode + "'");
}

}  // namespace
}  // namespace lexdrill::bench

int main(int argc, char** argv) {
  return lexdrill::bench::Main(lexdrill::bench::ArgumentsOf(argc, argv));
}
