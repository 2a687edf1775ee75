#include "support.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace lexdrill::bench {

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  if (values.size() % 2 == 1) return values[middle];
  return (values[middle - 1] + values[middle]) / 2;
}

double MicrosecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::micro>(to - from).count();
}

std::vector<Command> CommandsAfter(const std::vector<std::string>& arguments) {
  std::vector<Command> commands;
  auto at = std::find(arguments.begin(), arguments.end(), "--");
  if (at == arguments.end()) return commands;
  commands.emplace_back();
  for (++at; at != arguments.end(); ++at) {
    if (*at == ":::") {
      commands.emplace_back();
    } else {
      commands.back().push_back(*at);
    }
  }
  std::erase_if(commands, [](const Command& command) { return command.empty(); });
  return commands;
}

std::string OptionValue(const std::vector<std::string>& arguments, const std::string& name,
                        const std::string& fallback) {
  for (std::size_t i = 0; i + 1 < arguments.size() && arguments[i] != "--"; ++i) {
    if (arguments[i] == name) return arguments[i + 1];
  }
  return fallback;
}

int OptionNumber(const std::vector<std::string>& arguments, const std::string& name, int fallback) {
  const std::string text = OptionValue(arguments, name, "");
  if (text.empty()) return fallback;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0' || value < 0 || value > 1'000'000'000) {
    Fail("option " + name + " wants a number, not '" + text + "'");
  }
  return static_cast<int>(value);
}

bool HasFlag(const std::vector<std::string>& arguments, const std::string& name) {
  for (const std::string& argument : arguments) {
    if (argument == "--") return false;
    if (argument == name) return true;
  }
  return false;
}

std::vector<std::string> ArgumentsOf(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

std::vector<char*> ArgvOf(const Command& command) {
  std::vector<char*> argv;
  for (const std::string& word : command)
    argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  return argv;
}

void Fail(const std::string& what) {
  std::fprintf(stderr, "bench: %s\n", what.c_str());
  std::exit(2);
}

void FailSystem(const std::string& what) {
  Fail(what + ": " + std::strerror(errno));
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) Fail("cannot read " + path);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  const int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0) FailSystem("open " + path);
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = write(out, bytes.data() + done, bytes.size() - done);
    if (n <= 0) FailSystem("write " + path);
    done += static_cast<std::size_t>(n);
  }
  close(out);
}

}  // namespace lexdrill::bench
