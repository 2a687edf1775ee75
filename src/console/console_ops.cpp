/*
 * Printing funnels through one helper that wraps before an item too long for the rest of the line,
 * writes it, then acts on the separator. Numbers become text first and take the same path. Input
 * loops over prompt, edited line and scan, and returns only when a line yields exactly the
 * requested items; a wrong count or a raised runtime error starts again from the prompt. The forms
 * ending in On get their devices from the caller, and the others pass the chosen ones.
 */
#include "console/console_ops.h"

#include "console/device_choice.h"
#include "console/devices.h"
#include "console/screen_host.h"
#include "core/errors.h"
#include "core/message_table.h"
#include "models/number_text.h"

namespace lexdrill {
namespace {

// The fit check, the item, the separator.
void PrintItem(OutputDevice& device, std::string_view item, PrintSeparator separator) {
  const int width = device.LineWidth();
  const int column = device.CurrentColumn();
  // With width 80 and column 75, a 6-character item would reach 81, so it starts on a new line. At
  // column 0 a new line would gain nothing, so an overlong item is written where it is.
  if (column + static_cast<int>(item.size()) > width && column > 0) device.NewLine();
  device.PutRun(item);
  switch (separator) {
    case PrintSeparator::End:
      device.NewLine();
      break;
    case PrintSeparator::Semicolon:
      break;
    case PrintSeparator::Comma: {
      const int at = device.CurrentColumn();
      // From 1 to 14 blanks, never 0: column 14 moves on to 28. A full zone must still fit after
      // them: at width 80, column 60 needs 10, and 70 + 14 exceeds 80, so the line ends instead.
      const int blanks = kPrintZoneWidth - at % kPrintZoneWidth;
      if (at + blanks + kPrintZoneWidth <= width) {
        for (int i = 0; i < blanks; ++i)
          device.PutChar(' ');
      } else if (at > 0) {
        device.NewLine();
      }
      break;
    }
  }
}

// Takes the items of a finished line; false when the line does not give exactly them.
bool TakeItems(std::string_view line, std::span<InputItem> items) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    ScannedItem scanned = ScanItem(line, at, items[i].kind);
    if (items[i].kind == ItemKind::Text) {
      items[i].text.emplace(scanned.text);
    } else {
      items[i].number = scanned.number;
    }
    const bool last = i + 1 == items.size();
    // Separator 0 marks the end of the line, so too few items fail on an early 0 and too many on a
    // comma after the last.
    if (scanned.separator != (last ? 0 : ',')) return false;
    at = scanned.next;
  }
  return true;
}

}  // namespace

void ClearScreen(std::int16_t form) {
  TextScreen& screen = Screen();
  switch (form) {
    case -1:
    case 0:
    case 2:
      // Form 2 leaves the key line as it is; the key line row only ever holds the key line's
      // own drawing, so redrawing it changes nothing there either.
      ClearTextWindow(screen);
      break;
    case 1:
      ScreenFirstUse(screen);  // no graphics screen: nothing to clear
      break;
    default:
      RaiseError(error::kIllegalFunctionCall);
  }
}

void PrintTextOn(OutputDevice& device, std::string_view text, PrintSeparator separator) {
  PrintItem(device, text, separator);
}

void PrintText(std::string_view text, PrintSeparator separator) {
  PrintItem(Output(), text, separator);
}

void PrintNumberOn(OutputDevice& device, Single value, PrintSeparator separator) {
  // The number text and one blank, from a fixed buffer.
  const NumberTextBuffer number = NumberText(value);
  char item[sizeof number.bytes + 1];
  for (std::size_t i = 0; i < number.length; ++i)
    item[i] = number.bytes[i];
  // The blank belongs to the item, so the fit check counts it: a 5-character number needs 6
  // columns.
  item[number.length] = ' ';
  PrintItem(device, {item, number.length + 1u}, separator);
}

void PrintNumber(Single value, PrintSeparator separator) {
  PrintNumberOn(Output(), value, separator);
}

void InputItems(std::string_view prompt, std::span<InputItem> items, InputFlags flags) {
  OutputDevice* screen = OutputRedirected() && !InputRedirected() ? &Screen() : nullptr;
  InputItemsOn(Output(), LineInput(), screen, prompt, items, flags);
}

void InputItemsOn(OutputDevice& output, InputDevice& input, OutputDevice* screen,
                  std::string_view prompt, std::span<InputItem> items, InputFlags flags) {
  for (;;) {
    output.PutRun(prompt);
    if (!flags.noQuestionMark) {
      output.PutChar('?');
      output.PutChar(' ');
    }
    const std::string_view line = input.EditLine();
    if (!flags.stayOnLine) {
      output.NewLine();
      if (screen != nullptr) screen->NewLine();
    }

    for (InputItem& item : items)
      item.text.reset();
    bool taken = false;
    try {
      ErrorCatcher catcher;
      taken = TakeItems(line, items);
    } catch (const RuntimeError& caught) {
      // An error leaves taken false, so its message, if the table has one, comes before the redo
      // text.
      output.NewLine();
      if (const std::optional<std::string_view> text = LookUpMessage(caught.number)) {
        output.PutRun(*text);
      }
    }
    if (taken) return;

    for (InputItem& item : items)
      item.text.reset();
    output.NewLine();
    output.PutRun(*LookUpMessage(message::kRedoFromStart));
    output.NewLine();
  }
}

}  // namespace lexdrill
