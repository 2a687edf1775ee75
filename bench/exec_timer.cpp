// bench_exec: wall time, CPU time and peak resident memory of whole runs on redirected
// streams, several programs measured interleaved in one loop so that a noisy machine slows
// them alike.
//
//   bench_exec [--runs N] [--warmup N] [--ref K] [--in FILE] [--out FILE] -- PROG ARGS ::: ...
//
// A program whose first word is "<FILE" reads FILE instead of --in's; first words of the form
// NAME=VALUE (after it) are added to its environment, as a shell would; ratio_to_ref is the
// median, over the rounds, of the program's wall time over program K's (default 1) in that
// round.
//
// Each run: standard input FILE opened afresh, standard output FILE truncated, standard error
// /dev/null, a new session (no controlling terminal, so nothing reaches /dev/tty). Wall time
// is taken around fork, exec and wait4; peak memory is wait4's ru_maxrss. The programs take
// turns in a rotating order. One line per program, key=value, goes to standard output.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support.h"

namespace lexdrill::bench {
namespace {

struct Sample {
  double wallUs = 0;
  double cpuUs = 0;
  double rssKib = 0;
  double minorFaults = 0;
  int exitStatus = 0;
};

double Microseconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_usec);
}

// A program's own input: a first word "<FILE" names it and is not part of the argv; nor are
// the NAME=VALUE words that follow, which go into its environment.
struct Program {
  Command command;
  std::string inPath;
  std::vector<std::string> environment;
};

Sample RunOnce(const Command& command, const std::string& inPath, const std::string& outPath,
               const std::vector<std::string>& environment) {
  const int in = open(inPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) FailSystem("open " + inPath);
  const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) FailSystem("open " + outPath);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) FailSystem("open /dev/null");
  std::vector<char*> argv = ArgvOf(command);

  // Not pty::Start: its pipe, signal resets and limits would be timed and in wait4's rusage.
  const Clock::time_point start = Clock::now();
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) FailSystem("fork");
  if (child == 0) {
    setsid();
    dup2(in, 0);
    dup2(out, 1);
    dup2(null, 2);
    for (const std::string& entry : environment)
      putenv(const_cast<char*>(entry.c_str()));
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) FailSystem("wait4");
  const Clock::time_point end = Clock::now();
  close(in);
  close(out);
  close(null);

  Sample sample;
  sample.wallUs = MicrosecondsBetween(start, end);
  sample.cpuUs = Microseconds(usage.ru_utime) + Microseconds(usage.ru_stime);
  sample.rssKib = static_cast<double>(usage.ru_maxrss);
  sample.minorFaults = static_cast<double>(usage.ru_minflt);
  sample.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (sample.exitStatus == 127) Fail("cannot run " + command[0]);
  return sample;
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int Main(const std::vector<std::string>& arguments) {
  const int runs = OptionNumber(arguments, "--runs", 31);
  const int warmup = OptionNumber(arguments, "--warmup", 3);
  const std::string inPath = OptionValue(arguments, "--in", "");
  const std::string outPath = OptionValue(arguments, "--out", "/dev/null");
  std::vector<Program> programs;
  for (Command& command : CommandsAfter(arguments)) {
    Program program{command, inPath, {}};
    if (command[0].starts_with("<")) {
      program.inPath = command[0].substr(1);
      program.command.erase(program.command.begin());
    }
    while (!program.command.empty() && !program.command[0].starts_with("/") &&
           program.command[0].find('=') != std::string::npos) {
      program.environment.push_back(program.command[0]);
      program.command.erase(program.command.begin());
    }
    if (program.command.empty() || program.inPath.empty()) Fail("a program without argv or input");
    programs.push_back(program);
  }
  const std::vector<Program>& commands = programs;
  const int ref = OptionNumber(arguments, "--ref", commands.size() > 1 ? 1 : 0);
  if (commands.empty() || runs < 1) {
    Fail(
        "usage: bench_exec [--runs N] [--warmup N] [--ref K] [--in FILE] [--out FILE] -- PROG ...");
  }
  if (ref >= static_cast<int>(commands.size())) Fail("--ref names no program");

  const std::size_t count = commands.size();
  std::vector<std::vector<Sample>> samples(count);
  for (int round = 0; round < warmup + runs; ++round) {
    std::vector<Sample> thisRound(count);
    for (std::size_t turn = 0; turn < count; ++turn) {
      const std::size_t i = (turn + static_cast<std::size_t>(round)) % count;
      thisRound[i] =
          RunOnce(commands[i].command, commands[i].inPath, outPath, commands[i].environment);
    }
    if (round < warmup) continue;
    for (std::size_t i = 0; i < count; ++i)
      samples[i].push_back(thisRound[i]);
  }

  for (std::size_t i = 0; i < count; ++i) {
    std::vector<double> wall, cpu, rss, faults, ratio;
    for (std::size_t r = 0; r < samples[i].size(); ++r) {
      const Sample& s = samples[i][r];
      wall.push_back(s.wallUs);
      cpu.push_back(s.cpuUs);
      rss.push_back(s.rssKib);
      faults.push_back(s.minorFaults);
      // The ratio within each round, where both saw the same machine.
      ratio.push_back(s.wallUs / samples[static_cast<std::size_t>(ref)][r].wallUs);
    }
    double rssMax = 0;
    for (double value : rss)
      rssMax = value > rssMax ? value : rssMax;
    std::printf(
        "prog=%zu name=%s runs=%d wall_med_us=%.1f wall_min_us=%.1f wall_max_us=%.1f "
        "cpu_med_us=%.1f rss_med_kib=%.0f rss_max_kib=%.0f minflt_med=%.0f ratio_to_ref=%.2f "
        "exit=%d\n",
        i, BaseName(commands[i].command[0]).c_str(), runs, Median(wall),
        *std::min_element(wall.begin(), wall.end()), *std::max_element(wall.begin(), wall.end()),
        Median(cpu), Median(rss), rssMax, Median(faults), Median(ratio),
        samples[i].back().exitStatus);
  }
  return 0;
}

}  // namespace
}  // namespace lexdrill::bench

int main(int argc, char** argv) {
  return lexdrill::bench::Main(lexdrill::bench::ArgumentsOf(argc, argv));
}
