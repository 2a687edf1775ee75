#include "program/options.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "models/code_page.h"

// The build passes the project's version and the copyright line of LICENSE.
#if !defined(LEXDRILL_VERSION) || !defined(LEXDRILL_COPYRIGHT)
#error "LEXDRILL_VERSION and LEXDRILL_COPYRIGHT come from the build"
#endif

namespace lexdrill {
namespace {

constexpr std::string_view kProgramName = "lexdrill";

enum class LongOption { Help, Version, Reverse, Shuffle, Seed, Pairs };
struct LongOptionName {
  std::string_view name;
  LongOption option;
  bool takesValue;
};
constexpr std::array<LongOptionName, 6> kLongOptions{{
    {"help", LongOption::Help, false},
    {"version", LongOption::Version, false},
    {"reverse", LongOption::Reverse, false},
    {"shuffle", LongOption::Shuffle, false},
    {"seed", LongOption::Seed, true},
    {"pairs", LongOption::Pairs, true},
}};

// The bytes a complaint shows as a backslash and a letter, and their letters.
constexpr std::string_view kEscaped = "'\\\a\b\t\n\v\f\r";
constexpr std::string_view kEscapeLetters = "'\\abtnvfr";

// An argument as a complaint shows it, between single quotes, every byte but printable ASCII
// escaped.
std::string Quoted(std::string_view argument) {
  return "'" + Escaped(argument, false) + "'";
}

// An option's value that it does not take: one line, as for any other bad input.
CommandLine BadValue(std::string_view complaint) {
  CommandLine line;
  line.runDrill = false;
  line.stream = AnswerStream::StandardError;
  line.answer = ComplaintLine(complaint);
  line.exitCode = kUsageExitCode;
  return line;
}

// An argument the command line has no place for: the complaint, then where the usage is.
CommandLine Refusal(std::string_view complaint) {
  CommandLine line = BadValue(complaint);
  line.answer += "Try '" + std::string(kProgramName) + " --help' for more information.\n";
  return line;
}

CommandLine Answer(std::string text) {
  CommandLine line;
  line.runDrill = false;
  line.answer = std::move(text);
  return line;
}

// The options a long argument's name ("--name" or "--name=value", without the dashes) may
// stand for: the one named in full, else every one the name begins; none for an empty name.
std::vector<const LongOptionName*> FindLongOptions(std::string_view name) {
  std::vector<const LongOptionName*> found;
  if (name.empty()) return found;
  for (const LongOptionName& option : kLongOptions) {
    if (option.name == name) return {&option};
    if (option.name.starts_with(name)) found.push_back(&option);
  }
  return found;
}

// A whole number of decimal digits only, at most largest.
std::optional<std::uint64_t> WholeNumber(std::string_view text, std::uint64_t largest) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (largest - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// Takes an option's value into the choice; a complaint when it is not one the option takes.
std::optional<std::string> TakeValue(LongOption option, std::string_view value,
                                     PairChoice& choice) {
  if (option == LongOption::Seed) {
    choice.seed = WholeNumber(value, UINT64_MAX);
    choice.shuffle = true;
    if (!choice.seed) return "invalid seed: " + Quoted(value);
    return std::nullopt;
  }
  // A number of pairs past what any list holds is as good as all of them.
  const bool digits =
      !value.empty() && value.find_first_not_of("0123456789") == std::string_view::npos;
  const std::optional<std::uint64_t> count = WholeNumber(value, UINT64_MAX);
  if (!digits || (count && *count == 0)) return "invalid number of pairs: " + Quoted(value);
  choice.count = count && *count <= SIZE_MAX ? static_cast<std::size_t>(*count) : SIZE_MAX;
  return std::nullopt;
}

}  // namespace

std::string ComplaintLine(std::string_view text) {
  return std::string(kProgramName) + ": " + std::string(text) + "\n";
}

std::string Escaped(std::string_view text, bool keepCharacters) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (keepCharacters && byte >= 0x80) {
      const Utf8Character character = DecodeUtf8(text, at);
      if (character.valid && character.code >= 0xA0) {
        out += text.substr(at, character.length);
        at += character.length;
        continue;
      }
    }
    const std::size_t escape = kEscaped.find(static_cast<char>(byte));
    if (escape != std::string_view::npos && (!keepCharacters || byte < 0x20 || byte == '\\')) {
      out += '\\';
      out += kEscapeLetters[escape];
    } else if (byte >= 0x20 && byte < 0x7F) {
      out += static_cast<char>(byte);
    } else {
      char octal[5];
      std::snprintf(octal, sizeof octal, "\\%03o", byte);
      out += octal;
    }
    ++at;
  }
  return out;
}

CommandLine ReadCommandLine(std::span<const char* const> arguments) {
  CommandLine line;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const char* argument = arguments[i];
    const std::string_view text(argument);
    if (optionsEnded || text.size() < 2 || text[0] != '-') {
      line.choice.files.push_back(argument);
      continue;
    }
    if (text == "--") {
      optionsEnded = true;
      continue;
    }
    if (text[1] != '-') return Refusal("invalid option -- " + Quoted(text.substr(1, 1)));
    const std::string_view body = text.substr(2);
    const std::size_t equals = body.find('=');
    const std::vector<const LongOptionName*> found = FindLongOptions(body.substr(0, equals));
    if (found.empty()) return Refusal("unrecognized option " + Quoted(text));
    if (found.size() > 1) {
      std::string possibilities;
      for (const LongOptionName* option : found)
        possibilities += " " + Quoted("--" + std::string(option->name));
      return Refusal("option " + Quoted(text) + " is ambiguous; possibilities:" + possibilities);
    }
    const LongOptionName& option = *found.front();
    const std::string named = Quoted("--" + std::string(option.name));
    if (!option.takesValue && equals != std::string_view::npos) {
      return Refusal("option " + named + " doesn't allow an argument");
    }
    switch (option.option) {
      case LongOption::Help:
        return Answer(HelpText());
      case LongOption::Version:
        return Answer(VersionText());
      case LongOption::Reverse:
        line.choice.reverse = true;
        break;
      case LongOption::Shuffle:
        line.choice.shuffle = true;
        break;
      case LongOption::Seed:
      case LongOption::Pairs: {
        std::string_view value;
        if (equals != std::string_view::npos) {
          value = body.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
          value = arguments[++i];
        } else {
          return Refusal("option " + named + " requires an argument");
        }
        if (std::optional<std::string> complaint = TakeValue(option.option, value, line.choice)) {
          return BadValue(*complaint);
        }
        break;
      }
    }
  }
  return line;
}

std::string HelpText() {
  return "Usage: lexdrill [OPTION]... [FILE]...\n"
         "A vocabulary drill for the terminal: each word or phrase is asked until its\n"
         "meaning is typed right, then the score. Without FILE it drills twenty Spanish\n"
         "words and phrases in English; each FILE is a word list of your own, UTF-8 text\n"
         "with one pair a line: the prompt, a tab, the answer (a comma in a .csv file, or\n"
         "the separator that a #separator: line names, as flashcard programs export).\n"
         "With standard input or output a file or a pipe it reads and writes plain\n"
         "bytes, so that a file of answers (one a line, ended by CR LF) drives a run.\n"
         "\n"
         "      --reverse  ask the answers, expect the prompts\n"
         "      --shuffle  ask the pairs in a random order\n"
         "      --seed=N   shuffle them in the order that N gives, the same every run\n"
         "      --pairs=N  ask N pairs only: the first N, or N at random with --shuffle\n"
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
