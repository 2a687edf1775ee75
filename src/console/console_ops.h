// The four console operations the drill talks through: ClearScreen, PrintText, PrintNumber
// and InputItems.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/single.h"
#include "core/string_value.h"
#include "items/scan_item.h"
#include "models/input_device.h"
#include "models/output_device.h"

namespace lexdrill {

enum class PrintSeparator : std::uint8_t { End, Semicolon, Comma };

inline constexpr int kPrintZoneWidth = 14;

// Acts on the text screen alone, whatever the redirection: -1 (no argument) and 0 blank the
// text window and redraw the key line, 2 blanks the window, 1 does nothing; any other form
// raises "Illegal function call" (5).
void ClearScreen(std::int16_t form = -1);

void PrintText(std::string_view text, PrintSeparator separator);
void PrintNumber(Single value, PrintSeparator separator);

// The same, onto a given device (the drill's operations use the chosen one).
void PrintTextOn(OutputDevice& device, std::string_view text, PrintSeparator separator);
void PrintNumberOn(OutputDevice& device, Single value, PrintSeparator separator);

struct InputFlags {
  bool noQuestionMark = false;
  bool stayOnLine = false;
};

// One item of an InputItems request: its kind in, its value out.
struct InputItem {
  ItemKind kind = ItemKind::Text;
  std::optional<TempString> text;
  Single number;
};

// Writes the prompt and "? ", reads a line, and takes one item per entry of items. A line that
// does not give exactly those items, or an item that cannot be converted, is answered with
// "Redo from start" and read again.
void InputItems(std::string_view prompt, std::span<InputItem> items, InputFlags flags);

// The same, with the devices given: lines from input, everything else to output, and the new
// line of a finished line also onto screen when it is given (typed at the keyboard while
// output goes to a file).
void InputItemsOn(OutputDevice& output, InputDevice& input, OutputDevice* screen,
                  std::string_view prompt, std::span<InputItem> items, InputFlags flags);

}  // namespace lexdrill
