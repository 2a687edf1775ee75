// lexdrill: a console vocabulary drill.
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "platform/byte_io.h"
#include "program/options.h"
#include "program/startup.h"
#include "program/word_lists.h"

extern char** environ;

namespace {

// The answer that stands in for the drill: the help or the version on standard output, a
// complaint on standard error, with its exit code. Nothing else is touched. An answer that
// cannot be written is a failure (exit code 1), said on standard error.
int Answer(int fd, std::string_view answer, int exitCode) {
  // The answer goes out as a whole, as any command's would.
  const int error = lexdrill::platform::WriteAll(fd, answer);
  if (error == 0 || fd == 2) return exitCode;
  lexdrill::platform::WriteAll(
      2, lexdrill::ComplaintLine(std::string("write error: ") + std::strerror(error)));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::span<const char* const> arguments(argv + (argc > 0 ? 1 : 0),
                                               argc > 0 ? static_cast<std::size_t>(argc - 1) : 0);
  const lexdrill::CommandLine line = lexdrill::ReadCommandLine(arguments);
  if (!line.runDrill) {
    const int fd = line.stream == lexdrill::AnswerStream::StandardOutput ? 1 : 2;
    return Answer(fd, line.answer, line.exitCode);
  }
  // The word lists are read and checked before start-up touches anything.
  const lexdrill::PreparedPairs pairs = lexdrill::PreparePairs(line.choice);
  if (!pairs.refusal.empty()) return Answer(2, pairs.refusal, lexdrill::kUsageExitCode);
  lexdrill::StartUp(environ, pairs.list.get());
}
