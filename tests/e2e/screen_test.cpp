// The text screen on a real terminal: tmux at a fixed size, the drill with both standard
// streams on the terminal.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "needs.h"
#include "run_binary.h"
#include "tmux_session.h"

namespace lexdrill::e2e {
namespace {

using ScreenTest = NeedsTheDrillOnATerminal;

const std::string kDrill = "LANG=C.UTF-8 " + BinaryPath("lexdrill");
const std::string kTitle = "I SPELL IN SPANISH YOU SPELL IN ENGLISH";

const char* const kRightAnswers[] = {"EIGHTEEN", "THURSDAY", "DESK",        "PAPER", "WALL",
                                     "WINDOW",   "POOR",     "COMFORTABLE", "SPOON", "ORANGE JUICE",
                                     "WINTER",   "NEVER",    "WOOD",        "GOLD",  "SHOE",
                                     "BREAD",    "CLOSED",   "YESTERDAY",   "DRY",   "HEART"};

// The whole screen: the given rows from the top, every other row empty.
bool ScreenIs(TmuxSession& tmux, std::vector<std::string> top, int rows = 25) {
  top.resize(static_cast<std::size_t>(rows));
  return tmux.WaitFor([&](const std::vector<std::string>& screen) { return screen == top; },
                      "the screen to show \"" + top[0] + "\" / \"" + top[1] + "\" ...");
}

void Answer(TmuxSession& tmux, const std::string& text) {
  tmux.SendText(text);
  tmux.SendKeys({"Enter"});
}

// The glyphs of code page 437 as the terminal shows them: the control-range bytes that the
// editor takes as plain characters, 7Fh, and 80h..FEh.
const std::string kControlGlyphs = "☺♦☼►◄‼▬↨↑↓→";
const std::string kDeleteGlyph = "⌂";
const std::string kUpperGlyphs =
    "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■";
const std::string kControlBytes = "\x01\x04\x0F\x10\x11\x13\x16\x17\x18\x19\x1A";

// Splits UTF-8 text into its characters.
std::vector<std::string> Characters(const std::string& text) {
  std::vector<std::string> characters;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 1;
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    if (lead >= 0xF0) {
      length = 4;
    } else if (lead >= 0xE0) {
      length = 3;
    } else if (lead >= 0xC0) {
      length = 2;
    }
    characters.push_back(text.substr(i, length));
    i += length;
  }
  return characters;
}

std::string Join(const std::vector<std::string>& characters, std::size_t from, std::size_t to) {
  std::string text;
  for (std::size_t i = from; i < to && i < characters.size(); ++i)
    text += characters[i];
  return text;
}

TEST_F(ScreenTest, EveryWaitPointShowsTheDrillsScreen) {
  TmuxSession tmux(kDrill);
  // First pair, first try: the title, an empty row, the Spanish text and "? ".
  ASSERT_TRUE(ScreenIs(tmux, {kTitle, "", "DIEZ Y OCHO?"}));
  EXPECT_TRUE(tmux.WaitForCursor(13, 2, true));
  Answer(tmux, "eighteen");
  // A later pair: the cleared screen, one empty row, the question.
  ASSERT_TRUE(ScreenIs(tmux, {"", "JUEVES?"}));
  EXPECT_TRUE(tmux.WaitForCursor(8, 1, true));
  Answer(tmux, "friday");
  ASSERT_TRUE(ScreenIs(tmux, {"TRY AGAIN?"}));
  EXPECT_TRUE(tmux.WaitForCursor(11, 0, true));
  Answer(tmux, "monday");
  ASSERT_TRUE(ScreenIs(tmux, {"THE CORRECT ANSWER IS:THURSDAY", "JUEVES?"}));
  Answer(tmux, "sunday");  // a wrong answer after the answer was shown: shown again
  ASSERT_TRUE(ScreenIs(tmux, {"THE CORRECT ANSWER IS:THURSDAY", "JUEVES?"}));
  Answer(tmux, "thursday");
  ASSERT_TRUE(ScreenIs(tmux, {"", "ESCRITORIO?"}));
  for (int pair = 2; pair < 20; ++pair)
    Answer(tmux, kRightAnswers[pair]);
  // After the last pair, 38 of 40 points: the terminal is handed back as found, and the last
  // screen's words stay, the cursor visible below them.
  EXPECT_EQ(tmux.WaitForExit(), 0);
  ASSERT_TRUE(ScreenIs(tmux, {"YOUR SCORE IS  95 %"}));
  EXPECT_EQ(tmux.SettingsAfter(), tmux.SettingsBefore());
  EXPECT_TRUE(tmux.WaitForCursor(0, 1, true));
}

TEST_F(ScreenTest, CtrlTShowsAndHidesTheKeyNumbers) {
  TmuxSession tmux(kDrill);
  ASSERT_TRUE(tmux.WaitForRow(3, "DIEZ Y OCHO?"));
  tmux.SendText("eigh");
  tmux.SendKeys({"C-t"});
  std::vector<std::string> withKeys = {kTitle, "", "DIEZ Y OCHO? eigh"};
  withKeys.resize(25);
  withKeys[24] = "1       2       3       4       5       6       7       8       9       10";
  ASSERT_TRUE(ScreenIs(tmux, withKeys));
  tmux.SendKeys({"C-t"});
  ASSERT_TRUE(ScreenIs(tmux, {kTitle, "", "DIEZ Y OCHO? eigh"}));
  // The line being edited is unchanged.
  Answer(tmux, "teen");
  EXPECT_TRUE(ScreenIs(tmux, {"", "JUEVES?"}));
}

TEST_F(ScreenTest, FortyColumnsOnANarrowTerminal) {
  TmuxSession tmux(kDrill, 60, 25);
  ASSERT_TRUE(tmux.WaitForRow(3, "DIEZ Y OCHO?"));
  // A line wraps at the grid's 40 columns, not the terminal's 60.
  tmux.SendText(std::string(30, 'x'));
  ASSERT_TRUE(tmux.WaitForRow(4, "xxx"));
  EXPECT_TRUE(tmux.WaitForRow(3, "DIEZ Y OCHO? " + std::string(27, 'x')));
  tmux.SendKeys({"C-t"});
  EXPECT_TRUE(tmux.WaitForRow(25, "1       2       3       4       5"));
}

TEST_F(ScreenTest, TypedBytesShowAsGlyphsNeverAsControls) {
  TmuxSession tmux(kDrill);
  ASSERT_TRUE(tmux.WaitForRow(3, "DIEZ Y OCHO?"));
  tmux.SendBytes(kControlBytes);
  tmux.SendText(kUpperGlyphs);
  const std::vector<std::string> typed = Characters(kControlGlyphs + kUpperGlyphs);
  ASSERT_EQ(typed.size(), 138u);
  EXPECT_TRUE(
      ScreenIs(tmux, {kTitle, "", "DIEZ Y OCHO? " + Join(typed, 0, 67), Join(typed, 67, 138)}));
}

TEST_F(ScreenTest, BytesReadFromAFileShowAsGlyphsNeverAsControls) {
  // Every byte the editor takes as a plain character, and no carriage return: the line is
  // shown as typed, then the end of the input is reported below it. Bytes go into the line in
  // groups of 16 or at a control byte: the closing line feed (ignored) puts the last group in.
  char name[] = "/tmp/lexdrill-glyphs-XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  {
    std::ofstream file(name, std::ios::binary);
    file << kControlBytes << '\x7F';
    for (int b = 0x80; b <= 0xFE; ++b)
      file << static_cast<char>(b);
    file << '\n';
  }
  TmuxSession tmux(kDrill + " < " + name);
  const std::vector<std::string> shown = Characters(kControlGlyphs + kDeleteGlyph + kUpperGlyphs);
  ASSERT_EQ(shown.size(), 139u);
  EXPECT_TRUE(
      ScreenIs(tmux, {kTitle, "", "DIEZ Y OCHO? " + Join(shown, 0, 67), Join(shown, 67, 139),
                      "Unprintable error in module LEXDRILL at address 1000:007C"}));
  EXPECT_EQ(tmux.WaitForExit(), 255);
  EXPECT_EQ(tmux.SettingsAfter(), tmux.SettingsBefore());
  unlink(name);
}

TEST_F(ScreenTest, ResizeDrawsTheWholeFrameAgain) {
  TmuxSession tmux(kDrill);
  ASSERT_TRUE(tmux.WaitForRow(3, "DIEZ Y OCHO?"));
  tmux.SendText("eigh");
  ASSERT_TRUE(tmux.WaitForRow(3, "DIEZ Y OCHO? eigh"));
  // Smaller than the grid: the cursor's row stays in view.
  tmux.Resize(60, 20);
  ASSERT_TRUE(tmux.WaitForRow(3, "DIEZ Y OCHO? eigh"));
  tmux.SendText("teen");
  ASSERT_TRUE(tmux.WaitForRow(3, "DIEZ Y OCHO? eighteen"));
  // Back to the grid's size: everything drawn again.
  tmux.Resize(80, 25);
  ASSERT_TRUE(ScreenIs(tmux, {kTitle, "", "DIEZ Y OCHO? eighteen"}));
  EXPECT_TRUE(tmux.WaitForCursor(21, 2, true));
  tmux.SendKeys({"Enter"});
  EXPECT_TRUE(ScreenIs(tmux, {"", "JUEVES?"}));
}

}  // namespace
}  // namespace lexdrill::e2e
