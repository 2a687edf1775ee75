// lexdrill: a console vocabulary drill.
#include <cstring>
#include <span>
#include <string>

#include "platform/byte_io.h"
#include "program/options.h"
#include "program/startup.h"
#include "program/word_lists.h"

extern char** environ;

namespace {

// The answer to a command line that does not start the drill: the help or the version on
// standard output, a complaint on standard error. Nothing else is touched. An answer that
// cannot be written is a failure (exit code 1), said on standard error.
int AnswerCommandLine(const lexdrill::CommandLine& line) {
  const int fd = line.stream == lexdrill::AnswerStream::StandardOutput ? 1 : 2;
  // The answer goes out as a whole, as any command's would.
  const int error = lexdrill::platform::WriteAll(fd, line.answer);
  if (error == 0 || fd == 2) return line.exitCode;
  lexdrill::platform::WriteAll(
      2, std::string("lexdrill: write error: ") + std::strerror(error) + "\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::span<const char* const> arguments(argv + (argc > 0 ? 1 : 0),
                                               argc > 0 ? static_cast<std::size_t>(argc - 1) : 0);
  const lexdrill::CommandLine line = lexdrill::ReadCommandLine(arguments);
  if (!line.runDrill) return AnswerCommandLine(line);
  // The word lists are read and checked before start-up touches anything.
  const lexdrill::PreparedPairs pairs = lexdrill::PreparePairs(line.choice);
  if (!pairs.refusal.empty()) {
    lexdrill::platform::WriteAll(2, pairs.refusal);
    return lexdrill::kUsageExitCode;
  }
  lexdrill::StartUp(environ, pairs.list.get());
}
