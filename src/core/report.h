// The bytes of a report, composed without writing them: the pieces in order, each either text
// or a line end (CR LF, which also moves the screen's cursor record).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/run_state.h"

namespace lexdrill {

inline constexpr std::string_view kModuleName = "LEXDRILL";

struct ReportPiece {
  bool lineEnd = false;
  std::string_view text;
};

struct Report {
  std::array<ReportPiece, 10> pieces{};
  int count = 0;
  char address[9] = {};  // SSSS:OOOO, the text of the location piece
};

// The text of a message, or "Unprintable error" for a number without one.
std::string_view MessageText(std::uint16_t number);

// The full report of an error raised while the quiz runs: a line end, the text, the location
// (unless fatal), a line end.
void ComposeReport(std::uint16_t number, CodeAddress at, Report& report);

// The start-up layer form: CR LF "run-time error " and the text of number.
void ComposeStartupLayer(std::uint16_t number, Report& report);

// All the bytes of a report, for tests and for comparison.
std::string ReportBytes(const Report& report);

}  // namespace lexdrill
