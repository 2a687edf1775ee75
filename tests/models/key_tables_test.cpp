/*
 * Checks the two table steps a key goes through on its way to an edit: translation into either a
 * plain character or an edit code, then the lookup of that code's action. The first tests give raw
 * keys to TranslateKey through a shared checker, and the later ones give code numbers straight to
 * FindEditAction. The tests share no state and can run in any order. The steps meet in the code
 * values: Esc translates to 15h, and 15h is the code that erases the line.
 */
#include "models/key_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "models/key_code.h"

namespace lexdrill {
namespace {

// The codes by their values, as the keyboard's tables have them.
constexpr EditCode Code(int value) {
  return static_cast<EditCode>(value);
}

// A key and what it becomes: plain, the character itself; otherwise the edit code's value.
struct TranslateCase {
  // The flag is needed because the numbers overlap: a typed 1Ah is the plain character 1Ah, while
  // Ctrl+PageDown gives the edit code 1Ah.
  KeyCode key;
  bool plain;
  std::uint8_t value;
};

void ExpectTranslations(const std::vector<TranslateCase>& cases) {
  for (const TranslateCase& c : cases) {
    // The int conversions make the trace show numbers; a std::uint8_t would be streamed as a
    // character.
    SCOPED_TRACE(testing::Message()
                 << "character " << int{c.key.character} << " scan " << int{c.key.scan});
    const EditKey taken = TranslateKey(c.key);
    EXPECT_EQ(taken.plain, c.plain);
    // The result's own flag picks the field to compare, so when the flag is wrong this line may
    // still pass and the check above is the one that reports it.
    EXPECT_EQ(taken.plain ? taken.character : static_cast<std::uint8_t>(taken.code), c.value);
  }
}

TEST(KeyTablesTest, EveryControlCharacter) {
  // Characters below 20h as typed (scan code 0, as redirected input gives them).
  const std::vector<std::uint8_t> plain = {0x01, 0x04, 0x0F, 0x10, 0x11, 0x13,
                                           0x16, 0x17, 0x18, 0x19, 0x1A};
  std::vector<TranslateCase> cases;
  // Starts at 1 because a zero character means that the scan code decides, which
  // KeysWithoutACharacter covers.
  for (int c = 0x01; c < 0x20; ++c) {
    const auto byte = static_cast<std::uint8_t>(c);
    const bool isPlain = std::find(plain.begin(), plain.end(), byte) != plain.end();
    const std::uint8_t code = byte == 0x1B ? std::uint8_t{0x15} : byte;  // Esc erases the line
    cases.push_back({{byte, 0}, isPlain, code});
  }
  ExpectTranslations(cases);
}

TEST(KeyTablesTest, CharactersFromSpaceUpArePlain) {
  ExpectTranslations({
      {{0x20, 0}, true, 0x20},
      {{'a', 0x1E}, true, 'a'},
      {{0x7F, 0}, true, 0x7F},  // Ctrl+Backspace or a DEL byte: only the Del key deletes
      {{0x80, 0}, true, 0x80},
      {{0xE0, 0}, true, 0xE0},
      {{0xFF, 0}, true, 0xFF},
  });
}

// With a zero character the scan code alone selects the result. Function keys count up from 20h,
// so F6 is 20h + 5 = 25h and F12 is 2Bh. A key without an entry gives 80h, a code that has no
// action.
TEST(KeyTablesTest, KeysWithoutACharacter) {
  ExpectTranslations({
      {kBreakKey, false, 0x03},
      {{0, 0x03}, false, 0x10},  // a NUL byte is not Break
      {{0, scan::kF1}, false, 0x20},
      {{0, 0x40}, false, 0x25},  // F6
      {{0, 0x44}, false, 0x29},  // F10
      {{0, scan::kF11}, false, 0x2A},
      {{0, scan::kF12}, false, 0x2B},
      {{0, scan::kCtrlLeft}, false, 0x02},
      {{0, scan::kCtrlEnd}, false, 0x05},
      {{0, scan::kCtrlRight}, false, 0x06},
      {{0, scan::kHome}, false, 0x0B},
      {{0, scan::kCtrlHome}, false, 0x0C},
      {{0, scan::kEnd}, false, 0x0E},
      {{0, scan::kInsert}, false, 0x12},
      {{0, scan::kCtrlPageDown}, false, 0x1A},
      {{0, scan::kRight}, false, 0x1C},
      {{0, scan::kLeft}, false, 0x1D},
      {{0, scan::kUp}, false, 0x1E},
      {{0, scan::kDown}, false, 0x1F},
      {{0, scan::kDelete}, false, 0x7F},
      // Not in the table.
      {{0, scan::kPageUp}, false, 0x80},
      {{0, scan::kPageDown}, false, 0x80},
      {{0, scan::kShiftTab}, false, 0x80},
      {{0, scan::kShiftF1}, false, 0x80},
      {{0, scan::kShiftF1 + 4}, false, 0x80},  // Shift+F5
      {{0, scan::kShiftF10}, false, 0x80},
      {{0, scan::kShiftF11}, false, 0x80},
      {{0, scan::kShiftF12}, false, 0x80},
      {{0, scan::kUnknown}, false, 0x80},
      {{0, 0x45}, false, 0x80},
  });
}

TEST(KeyTablesTest, EditActions) {
  struct Case {
    EditCode code;
    EditAction action;
    // True even for 0Ah, whose entry does nothing else; the deleting, tab and toggle codes leave
    // it false.
    bool endsInsert;
  };
  const std::vector<Case> cases = {
      {Code(0x02), EditAction::WordLeft, true},       {Code(0x03), EditAction::Break, true},
      {Code(0x05), EditAction::EraseToEnd, true},     {Code(0x06), EditAction::WordRight, true},
      {Code(0x0A), EditAction::Nothing, true},        {Code(0x0B), EditAction::Home, true},
      {Code(0x0D), EditAction::Finish, true},         {Code(0x0E), EditAction::End, true},
      {Code(0x15), EditAction::EraseLine, true},      {Code(0x1C), EditAction::Right, true},
      {Code(0x1D), EditAction::Left, true},           {Code(0x08), EditAction::DeleteLeft, false},
      {Code(0x09), EditAction::Tab, false},           {Code(0x12), EditAction::ToggleInsert, false},
      {Code(0x14), EditAction::ToggleKeyLine, false}, {Code(0x7F), EditAction::DeleteHere, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    const std::optional<EditActionEntry> entry = FindEditAction(c.code);
    // ASSERT ends the test here, since reading an empty optional below would be undefined.
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->action, c.action);
    EXPECT_EQ(entry->endsInsert, c.endsInsert);
  }
}

// Translation does produce these codes, for example 1Eh for Up and 20h for F1, so a caller has to
// handle an empty result.
TEST(KeyTablesTest, CodesWithoutAction) {
  for (const int code : {0x07, 0x0C, 0x10, 0x1A, 0x1E, 0x1F, 0x20, 0x2B, 0x80}) {
    SCOPED_TRACE(code);
    EXPECT_FALSE(FindEditAction(Code(code)).has_value());
  }
}

}  // namespace
}  // namespace lexdrill
