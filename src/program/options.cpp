#include "program/options.h"

#include <array>
#include <cstdio>
#include <string_view>
#include <utility>

// The build passes the project's version and the copyright line of LICENSE.
#if !defined(LEXDRILL_VERSION) || !defined(LEXDRILL_COPYRIGHT)
#error "LEXDRILL_VERSION and LEXDRILL_COPYRIGHT come from the build"
#endif

namespace lexdrill {
namespace {

constexpr std::string_view kProgramName = "lexdrill";

enum class LongOption { Help, Version };
struct LongOptionName {
  std::string_view name;
  LongOption option;
};
constexpr std::array<LongOptionName, 2> kLongOptions{{
    {"help", LongOption::Help},
    {"version", LongOption::Version},
}};

// The bytes a complaint shows as a backslash and a letter, and their letters.
constexpr std::string_view kEscaped = "'\\\a\b\t\n\v\f\r";
constexpr std::string_view kEscapeLetters = "'\\abtnvfr";

// An argument as a complaint shows it, between single quotes: printable ASCII as it is, the
// quote and the backslash escaped, every other byte as a C escape (octal where it has no
// letter), so that no byte of it reaches a terminal as a control.
std::string Quoted(std::string_view argument) {
  std::string out = "'";
  for (const char c : argument) {
    const auto byte = static_cast<unsigned char>(c);
    const std::size_t escape = kEscaped.find(c);
    if (escape != std::string_view::npos) {
      out += '\\';
      out += kEscapeLetters[escape];
    } else if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      char octal[5];
      std::snprintf(octal, sizeof octal, "\\%03o", byte);
      out += octal;
    }
  }
  return out + "'";
}

CommandLine Refusal(const std::string& complaint) {
  CommandLine line;
  line.runDrill = false;
  line.stream = AnswerStream::StandardError;
  line.answer = std::string(kProgramName) + ": " + complaint + "\nTry '" +
                std::string(kProgramName) + " --help' for more information.\n";
  line.exitCode = kUsageExitCode;
  return line;
}

CommandLine Answer(std::string text) {
  CommandLine line;
  line.runDrill = false;
  line.answer = std::move(text);
  return line;
}

// The option a long argument ("--name" or "--name=value", without the dashes) names: the one
// named in full, else the only one the name begins; none for an empty name.
const LongOptionName* FindLongOption(std::string_view name) {
  if (name.empty()) return nullptr;
  const LongOptionName* found = nullptr;
  for (const LongOptionName& option : kLongOptions) {
    if (option.name == name) return &option;
    if (option.name.starts_with(name)) {
      if (found != nullptr) return nullptr;  // ambiguous (no two options share a prefix yet)
      found = &option;
    }
  }
  return found;
}

}  // namespace

CommandLine ReadCommandLine(std::span<const char* const> arguments) {
  const char* firstOperand = nullptr;
  bool optionsEnded = false;
  for (const char* argument : arguments) {
    const std::string_view text(argument);
    if (optionsEnded || text.size() < 2 || text[0] != '-') {
      if (firstOperand == nullptr) firstOperand = argument;
      continue;
    }
    if (text == "--") {
      optionsEnded = true;
      continue;
    }
    if (text[1] != '-') return Refusal("invalid option -- " + Quoted(text.substr(1, 1)));
    const std::string_view body = text.substr(2);
    const std::size_t equals = body.find('=');
    const LongOptionName* option = FindLongOption(body.substr(0, equals));
    if (option == nullptr) return Refusal("unrecognized option " + Quoted(text));
    if (equals != std::string_view::npos) {
      return Refusal("option " + Quoted("--" + std::string(option->name)) +
                     " doesn't allow an argument");
    }
    return Answer(option->option == LongOption::Help ? HelpText() : VersionText());
  }
  if (firstOperand != nullptr) return Refusal("extra operand " + Quoted(firstOperand));
  return {};
}

std::string HelpText() {
  return "Usage: lexdrill [OPTION]...\n"
         "A Spanish to English vocabulary drill for the terminal: twenty words or\n"
         "phrases, each asked until its English meaning is typed right, then the score.\n"
         "With standard input or output a file or a pipe it reads and writes plain\n"
         "bytes, so that a file of answers (one a line, ended by CR LF) drives a run.\n"
         "\n"
         "      --help     display this help and exit\n"
         "      --version  output version information and exit\n"
         "\n"
         "To quit a run on the terminal, press Ctrl+C (Break), then any key.\n"
         "\n"
         "The manual page: man lexdrill\n";
}

std::string VersionText() {
  return "lexdrill " LEXDRILL_VERSION "\n" LEXDRILL_COPYRIGHT
         "\n"
         "License MIT: <https://opensource.org/license/mit>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace lexdrill
