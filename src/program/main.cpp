// lexdrill: a console vocabulary drill.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "program/options.h"
#include "program/startup.h"

extern char** environ;

namespace {

// Writes all of text; false with errno set when a write fails. The options' answers go out
// as a whole, as any command's would.
bool WriteWhole(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written == 0) errno = EIO;
    if (written <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The answer to a command line that does not start the drill: the help or the version on
// standard output, a complaint on standard error. Nothing else is touched. An answer that
// cannot be written is a failure (exit code 1), said on standard error.
int AnswerCommandLine(const lexdrill::CommandLine& line) {
  const int fd = line.stream == lexdrill::AnswerStream::StandardOutput ? 1 : 2;
  if (WriteWhole(fd, line.answer) || fd == 2) return line.exitCode;
  const std::string complaint =
      std::string("lexdrill: write error: ") + std::strerror(errno) + "\n";
  WriteWhole(2, complaint);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::span<const char* const> arguments(argv + (argc > 0 ? 1 : 0),
                                               argc > 0 ? static_cast<std::size_t>(argc - 1) : 0);
  const lexdrill::CommandLine line = lexdrill::ReadCommandLine(arguments);
  if (!line.runDrill) return AnswerCommandLine(line);
  lexdrill::StartUp(environ);
}
