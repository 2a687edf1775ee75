#include "core/report.h"

#include <optional>

#include "core/line_end.h"
#include "core/message_table.h"

namespace lexdrill {
namespace {

void AddText(Report& report, std::string_view text) {
  report.pieces[report.count++] = {false, text};
}

void AddLineEnd(Report& report) {
  report.pieces[report.count++] = {true, {}};
}

void WriteHex(char* out, std::uint16_t value) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  for (int i = 3; i >= 0; --i) {
    out[i] = kDigits[value & 0xF];
    value = static_cast<std::uint16_t>(value >> 4);
  }
}

}  // namespace

std::string_view MessageText(std::uint16_t number) {
  if (const std::optional<std::string_view> text = LookUpMessage(number)) return *text;
  return *LookUpMessage(error::kUnprintable);
}

void ComposeReport(std::uint16_t number, CodeAddress at, Report& report) {
  report.count = 0;
  AddLineEnd(report);
  AddText(report, MessageText(number));
  if (number < message::kFatalFirst) {
    // The 94h class runs straight into "module "; the rest say " in " first.
    if (number < message::kNoLineNumberIn) AddText(report, *LookUpMessage(message::kIn));
    AddText(report, *LookUpMessage(message::kModule));
    AddText(report, kModuleName);
    AddText(report, *LookUpMessage(message::kAtAddress));
    WriteHex(report.address, at.segment);
    report.address[4] = ':';
    WriteHex(report.address + 5, at.offset);
    AddText(report, {report.address, 9});
  }
  AddLineEnd(report);
}

void ComposeStartupLayer(std::uint16_t number, Report& report) {
  report.count = 0;
  AddText(report, MessageText(message::kRunTimeErrorPrefix));
  AddText(report, MessageText(number));
}

std::string ReportBytes(const Report& report) {
  std::string bytes;
  for (int i = 0; i < report.count; ++i) {
    if (report.pieces[i].lineEnd) {
      bytes += kLineEnd;
    } else {
      bytes += report.pieces[i].text;
    }
  }
  return bytes;
}

}  // namespace lexdrill
