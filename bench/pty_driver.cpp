// bench_pty: a terminal of 80x25 for programs on pseudo-terminals. It sends keys, reads
// everything the program writes to the terminal and counts the bytes, the time and the CPU
// each key costs.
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
//   bench_pty keys [--ready TEXT] --steps "STEP ..." -- PROG ARGS
//       runs the steps in order (below) and reports each labelled one
//   bench_pty typing --ready TEXT --keys N [--setup "STEP ..."] [--rounds R] [--ref K]
//                    -- PROG ARGS ::: PROG ARGS ...
//       all programs at once, each on its own terminal: the setup steps, then N letters typed
//       at the cursor, each key going to every program in turn (a rotating order) before the
//       next; per program the CPU time per key (the scheduler's count for the process, before
//       and after the N keys), the median time from a key to the first byte of its answer,
//       and the median over the keys of that time over program K's (default 1) for the same
//       key. R rounds, each on fresh programs.
//
// Steps, optionally labelled LABEL=STEP: type:N (N letters, one key at a time), left:N (Left N
// times), key:NAME (one key: esc, ctrl-u, ctrl-t, ins, bs, enter, left, or one character),
// paste:N (N letters in one write, or as fast as the terminal takes them), trace:FILE (attach
// strace -f -s 1 -o FILE), trace-writes:FILE (strace of the write calls, every byte in hex),
// untrace (strace lets go), end (reads until the program closes the terminal). A labelled step
// reports LABEL_keys, LABEL_bytes (what the program wrote back), LABEL_bells (BEL bytes among
// them), LABEL_latency_med_us and LABEL_cpu_us; end also reports exit.
//
// A program's command may start with "<FILE" (standard input from FILE, not the terminal) and,
// for typing, with "+STEP" words: steps for that program alone, after the common setup.
//
// Every mode but startup starts its keys once TEXT (if given) has appeared and the output has
// gone quiet. --quiet-ms Q (default 100): after a key, the program's answer is taken as complete
// once a first byte came (waited for up to 2 s) and then nothing more for Q ms. Unlabelled steps
// use --setup-quiet-ms (default Q). --dump FILE writes everything read from the terminal.
// Results go to standard output as key=value.
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "pty_session.h"
#include "support.h"

namespace lexdrill::bench {
namespace {

Program ProgramAt(const std::vector<Command>& commands, std::size_t i) {
  return ProgramOf(commands[i]);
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

std::string DumpPath(const std::vector<std::string>& arguments) {
  return OptionValue(arguments, "--dump", "");
}

int Edit(const std::vector<std::string>& arguments, const Program& program) {
  const milliseconds quiet{OptionNumber(arguments, "--quiet-ms", 100)};
  const std::string line = OptionValue(arguments, "--line", "");
  const int lefts = OptionNumber(arguments, "--left", 0);
  const bool insertKey = HasFlag(arguments, "--ins");
  const std::string inserted = OptionValue(arguments, "--insert", "");

  Session session =
      StartReady(program, OptionValue(arguments, "--ready", ""), quiet, DumpPath(arguments));
  const std::size_t startBytes = session.transcript.size();
  Tally end, left, insert, middle;
  for (char c : line)
    end.Add(Press(session, std::string(1, c), quiet));
  for (int i = 0; i < lefts; ++i)
    left.Add(Press(session, kLeft, quiet));
  if (insertKey) insert.Add(Press(session, kInsert, quiet));
  for (char c : inserted)
    middle.Add(Press(session, std::string(1, c), quiet));
  Dump(DumpPath(arguments), session);
  Stop(session);

  std::printf("start_bytes=%zu ", startBytes);
  end.Print("eol");
  left.Print("left");
  insert.Print("ins");
  middle.Print("mid");
  std::printf("\n");
  return 0;
}

int Run(const std::vector<std::string>& arguments, const Program& program) {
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

  Session session =
      StartReady(program, OptionValue(arguments, "--ready", ""), quiet, DumpPath(arguments));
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
      Dump(DumpPath(arguments), session);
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
      const Program program = ProgramAt(commands, i);
      Session session = Start(program);
      std::optional<Clock::time_point> firstAt;
      const Clock::time_point giveUp = session.execAt + kReadyWait;
      while (session.transcript.find(ready) == std::string::npos) {
        if (session.ended || Clock::now() >= giveUp) {
          Stop(session);
          Fail(program.command[0] + " never showed '" + ready + "'");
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

// --- Steps ------------------------------------------------------------------------------------

struct NamedKey {
  const char* name;
  const char* bytes;  // what an xterm sends for it
};
constexpr NamedKey kNamedKeys[] = {
    {"esc", "\x1b"}, {"ctrl-u", "\x15"}, {"ctrl-t", "\x14"}, {"ins", "\x1b[2~"},
    {"bs", "\x7f"},  {"enter", "\r"},    {"left", "\x1b[D"},
};

std::string KeyBytes(const std::string& name) {
  for (const NamedKey& key : kNamedKeys) {
    if (name == key.name) return key.bytes;
  }
  if (name.size() == 1) return name;
  Fail("no key named '" + name + "'");
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    if (end > at) words.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

// One step: [LABEL=]ACTION[:ARGUMENT].
struct Step {
  std::string label;
  std::string action;
  std::string argument;
};

Step StepOf(const std::string& word) {
  Step step;
  std::string rest = word;
  const std::size_t equals = rest.find('=');
  if (equals != std::string::npos) {
    step.label = rest.substr(0, equals);
    rest = rest.substr(equals + 1);
  }
  const std::size_t colon = rest.find(':');
  step.action = rest.substr(0, colon);
  if (colon != std::string::npos) step.argument = rest.substr(colon + 1);
  return step;
}

std::size_t CountOf(const Step& step) {
  char* end = nullptr;
  const unsigned long count = std::strtoul(step.argument.c_str(), &end, 10);
  if (step.argument.empty() || *end != '\0' || count > 1'000'000) {
    Fail("step " + step.action + " wants a count, not '" + step.argument + "'");
  }
  return count;
}

// What one step cost.
struct StepResult {
  std::string label;
  std::size_t keys = 0;
  std::size_t sent = 0;
  std::size_t bytes = 0;
  std::size_t bells = 0;
  std::vector<double> latencies;
  double cpuUs = 0;
  std::optional<int> exitStatus;
};

// The state a run of steps carries from one to the next.
struct Stepper {
  Session& session;
  milliseconds quiet;       // labelled steps
  milliseconds setupQuiet;  // the others
  Tracer tracer;
};

StepResult RunStep(Stepper& stepper, const Step& step) {
  Session& session = stepper.session;
  const milliseconds quiet = step.label.empty() ? stepper.setupQuiet : stepper.quiet;
  StepResult result;
  result.label = step.label;
  const std::size_t before = session.transcript.size();
  const double cpuBefore = session.reaped ? 0 : CpuMicroseconds(session.pid);
  auto press = [&](const std::string& key) {
    const Answer answer = Press(session, key, quiet);
    ++result.keys;
    result.sent += key.size();
    if (answer.bytes > 0) result.latencies.push_back(answer.latencyUs);
  };
  if (step.action == "type") {
    const std::size_t count = CountOf(step);
    for (std::size_t i = 0; i < count; ++i)
      press(Letters(1, i));
  } else if (step.action == "left") {
    const std::size_t count = CountOf(step);
    for (std::size_t i = 0; i < count; ++i)
      press(kLeft);
  } else if (step.action == "key") {
    press(KeyBytes(step.argument));
  } else if (step.action == "paste") {
    const PasteAnswer answer = Paste(session, Letters(CountOf(step)), quiet);
    result.keys = CountOf(step);
    result.sent = answer.sent;
    if (answer.bytes > 0) result.latencies.push_back(answer.latencyUs);
  } else if (step.action == "trace" || step.action == "trace-writes") {
    if (stepper.tracer.pid >= 0) Detach(stepper.tracer);
    stepper.tracer = Attach(session.pid, step.argument, step.action == "trace-writes");
  } else if (step.action == "untrace") {
    Detach(stepper.tracer);
  } else if (step.action == "end") {
    Detach(stepper.tracer);
    result.exitStatus = WaitForEnd(session, kEndWait);
  } else {
    Fail("no step '" + step.action + "'");
  }
  const std::string_view written(session.transcript.data() + before,
                                 session.transcript.size() - before);
  result.bytes = written.size();
  result.bells = static_cast<std::size_t>(std::count(written.begin(), written.end(), '\a'));
  if (!session.reaped) result.cpuUs = CpuMicroseconds(session.pid) - cpuBefore;
  return result;
}

int Keys(const std::vector<std::string>& arguments, const Program& program) {
  const milliseconds quiet{OptionNumber(arguments, "--quiet-ms", 100)};
  const milliseconds setupQuiet{
      OptionNumber(arguments, "--setup-quiet-ms", static_cast<int>(quiet.count()))};
  std::vector<Step> steps;
  for (const std::string& word : Words(OptionValue(arguments, "--steps", "")))
    steps.push_back(StepOf(word));
  if (steps.empty()) Fail("keys: no --steps");

  Session session =
      StartReady(program, OptionValue(arguments, "--ready", ""), quiet, DumpPath(arguments));
  Stepper stepper{session, quiet, setupQuiet, Tracer{}};
  std::vector<StepResult> results;
  for (const Step& step : steps) {
    StepResult result = RunStep(stepper, step);
    if (!step.label.empty() || result.exitStatus) results.push_back(result);
  }
  Detach(stepper.tracer);
  Dump(DumpPath(arguments), session);
  Stop(session);

  for (const StepResult& r : results) {
    if (r.exitStatus) std::printf("exit=%d ", *r.exitStatus);
    if (r.label.empty()) continue;
    const char* l = r.label.c_str();
    std::printf(
        "%s_keys=%zu %s_sent=%zu %s_bytes=%zu %s_bells=%zu %s_latency_med_us=%.0f "
        "%s_cpu_us=%.0f ",
        l, r.keys, l, r.sent, l, r.bytes, l, r.bells, l, Median(r.latencies), l, r.cpuUs);
  }
  std::printf("precise_cpu=%d\n", PreciseCpu() ? 1 : 0);
  return 0;
}

// --- Typing on several terminals at once -----------------------------------------------------

int Typing(const std::vector<std::string>& arguments, const std::vector<Command>& commands) {
  const milliseconds quiet{OptionNumber(arguments, "--quiet-ms", 100)};
  const milliseconds setupQuiet{
      OptionNumber(arguments, "--setup-quiet-ms", static_cast<int>(quiet.count()))};
  const std::string ready = OptionValue(arguments, "--ready", "");
  const auto keys = static_cast<std::size_t>(OptionNumber(arguments, "--keys", 200));
  const int rounds = OptionNumber(arguments, "--rounds", 3);
  const std::size_t count = commands.size();
  const auto ref = static_cast<std::size_t>(OptionNumber(arguments, "--ref", count > 1 ? 1 : 0));
  if (keys == 0 || rounds < 1 || ref >= count)
    Fail("typing: --keys, --rounds or --ref out of range");
  std::vector<Step> setup;
  for (const std::string& word : Words(OptionValue(arguments, "--setup", "")))
    setup.push_back(StepOf(word));

  std::vector<Program> programs;
  for (std::size_t i = 0; i < count; ++i)
    programs.push_back(ProgramAt(commands, i));
  std::vector<std::vector<double>> cpuPerKey(count), latencies(count), ratios(count);
  std::vector<double> bytes(count, 0), silent(count, 0);
  for (int round = 0; round < rounds; ++round) {
    std::vector<Session> sessions;
    sessions.reserve(count);
    for (const Program& program : programs)
      sessions.push_back(StartReady(program, ready, quiet, ""));
    std::vector<double> cpuBefore(count);
    for (std::size_t i = 0; i < count; ++i) {
      Stepper stepper{sessions[i], quiet, setupQuiet, Tracer{}};
      for (const Step& step : setup)
        RunStep(stepper, step);
      for (const std::string& word : programs[i].steps)
        RunStep(stepper, StepOf(word));
      Detach(stepper.tracer);
      cpuBefore[i] = CpuMicroseconds(sessions[i].pid);
    }
    std::vector<double> latency(count);
    for (std::size_t k = 0; k < keys; ++k) {
      const std::string letter = Letters(1, k);
      for (std::size_t turn = 0; turn < count; ++turn) {
        const std::size_t i = (turn + k) % count;
        const Answer answer = Press(sessions[i], letter, quiet);
        latency[i] = answer.latencyUs;
        bytes[i] += static_cast<double>(answer.bytes);
        if (answer.bytes == 0) silent[i] += 1;
      }
      for (std::size_t i = 0; i < count; ++i) {
        if (latency[i] > 0) latencies[i].push_back(latency[i]);
        if (latency[i] > 0 && latency[ref] > 0) ratios[i].push_back(latency[i] / latency[ref]);
      }
    }
    for (std::size_t i = 0; i < count; ++i) {
      const double used = CpuMicroseconds(sessions[i].pid) - cpuBefore[i];
      cpuPerKey[i].push_back(used / static_cast<double>(keys));
      Kill(sessions[i]);
    }
  }
  const double typed = static_cast<double>(keys) * rounds;
  for (std::size_t i = 0; i < count; ++i) {
    std::printf(
        "prog=%zu keys=%zu rounds=%d cpu_key_med_us=%.1f cpu_key_min_us=%.1f "
        "cpu_key_max_us=%.1f latency_med_us=%.0f ratio_med=%.2f bytes_avg=%.2f silent=%.0f "
        "precise_cpu=%d\n",
        i, keys, rounds, Median(cpuPerKey[i]),
        *std::min_element(cpuPerKey[i].begin(), cpuPerKey[i].end()),
        *std::max_element(cpuPerKey[i].begin(), cpuPerKey[i].end()), Median(latencies[i]),
        Median(ratios[i]), bytes[i] / typed, silent[i], PreciseCpu() ? 1 : 0);
  }
  return 0;
}

int Main(const std::vector<std::string>& arguments) {
  const std::vector<Command> commands = CommandsAfter(arguments);
  const std::string mode = arguments.empty() ? "" : arguments[0];
  if (commands.empty() || (mode != "keys" && OptionValue(arguments, "--ready", "").empty())) {
    Fail("usage: bench_pty edit|run|startup|keys|typing --ready TEXT ... -- PROG ARGS");
  }
  signal(SIGPIPE, SIG_IGN);
  if (mode == "edit") return Edit(arguments, ProgramAt(commands, 0));
  if (mode == "run") return Run(arguments, ProgramAt(commands, 0));
  if (mode == "startup") return StartUp(arguments, commands);
  if (mode == "keys") return Keys(arguments, ProgramAt(commands, 0));
  if (mode == "typing") return Typing(arguments, commands);
  Fail("unknown mode '" + mode + "'");
}

}  // namespace
}  // namespace lexdrill::bench

int main(int argc, char** argv) {
  return lexdrill::bench::Main(lexdrill::bench::ArgumentsOf(argc, argv));
}
