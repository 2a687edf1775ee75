// Writing reports and the closing prompt: byte by byte through the direct console output, with
// CR LF line ends that also move the screen's cursor record.
#pragma once

#include <cstdint>

#include "core/report.h"

namespace lexdrill {

// The text of a message, or "Unprintable error" for a number without one.
void WriteMessage(std::uint16_t number);

// CR LF, and the screen's cursor record moves to the next row.
void WriteLineEnd();

// Every piece of a composed report, in order.
void WriteReport(const Report& report);

// The closing prompt after an error or a Break, with both standard streams on the console:
// "Press any key to return to system", then one key.
void WaitBeforeExit();

}  // namespace lexdrill
