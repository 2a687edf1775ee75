// The editing keys from a real terminal: tmux sends them, standard output goes to a file, and
// the finished lines (and the score) come out there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "needs.h"
#include "run_binary.h"
#include "tmux_session.h"

namespace lexdrill::e2e {
namespace {

using KeysTest = NeedsTheDrillOnATerminal;

struct Pair {
  std::string spanish;
  std::vector<std::vector<std::string>> keys;  // text, a wait, or key names
  std::string line;                            // the finished line as it reaches the file
};

std::vector<std::string> Text(const std::string& text) {
  return {"-l", text};
}

// Waits until the typed line (on the screen's first row) reads text. Needed after Esc, which
// the terminal sends as a lone byte: another key right behind it would make it Alt+key.
std::vector<std::string> LineShows(const std::string& text) {
  return {"-wait", text};
}

void Send(TmuxSession& tmux, const std::vector<std::vector<std::string>>& keys) {
  for (const std::vector<std::string>& step : keys) {
    if (!step.empty() && step[0] == "-l") {
      tmux.SendText(step[1]);
    } else if (!step.empty() && step[0] == "-wait") {
      ASSERT_TRUE(tmux.WaitForRow(1, step[1]));
    } else {
      tmux.SendKeys(step);
    }
  }
  tmux.SendKeys({"Enter"});
}

TEST_F(KeysTest, EditedLinesReachTheOutputAndAreScored) {
  std::vector<Pair> pairs = {
      // Overwrite at the start of the line; Ins before inserting.
      {"DIEZ Y OCHO", {Text("EIGHTN"), {"Left", "IC"}, Text("EE")}, "EIGHTEEN"},
      {"JUEVES", {Text("XXTHURSDAY"), {"Home", "DC", "DC"}}, "THURSDAY"},
      // Word left, erase to the end, then Esc erases the whole line.
      {"ESCRITORIO",
       {Text("WRONG WORDS"),
        {"C-Left", "C-End"},
        LineShows("WRONG"),
        {"Escape"},
        LineShows(""),
        Text("desk")},
       "desk"},
      {"PAPEL", {Text("PAPR"), {"Left", "IC"}, Text("E"), {"End"}}, "PAPER"},
      {"PARED", {Text("WALLX"), {"BSpace"}}, "WALL"},
      {"VENTANA", {Text("DOW"), {"Home", "IC"}, Text("WIN")}, "WINDOW"},
      // Tab puts blanks into the line; the item drops them.
      {"POBRE", {{"Tab"}, Text("POOR")}, "        POOR"},
      // Word right to the end, then Right at the end types a blank.
      {"COMODO", {Text("COMFORTABLE"), {"C-Left", "C-Right", "Right"}}, "COMFORTABLE "},
      {"LA CUCHARA", {Text("SPOOM"), {"BSpace"}, Text("N")}, "SPOON"},
      {"JUGO DE NARANJA",
       {Text("XRANGE JUICE"), {"C-Left", "C-Left", "DC", "IC"}, Text("O")},
       "ORANGE JUICE"},
      {"EL INVIERNO", {Text("winter")}, "winter"},
  };
  const char* const rest[][2] = {
      {"NUNCA", "NEVER"},    {"LA MADERA", "WOOD"}, {"ORO", "GOLD"},
      {"ZAPATO", "SHOE"},    {"PAN", "BREAD"},      {"CERRADO", "CLOSED"},
      {"AYER", "YESTERDAY"}, {"SECO", "DRY"},       {"EL CORAZON", "HEART"}};
  for (const auto& pair : rest)
    pairs.push_back({pair[0], {Text(pair[1])}, pair[1]});

  TmuxSession tmux("LANG=C.UTF-8 " + BinaryPath("lexdrill") + " > out");
  std::string expected = "I SPELL IN SPANISH YOU SPELL IN ENGLISH\r\n\r\n";
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    SCOPED_TRACE(pairs[i].spanish);
    // The question is out before the keys are sent, so the keys answer it.
    ASSERT_TRUE(tmux.WaitForContents("out", expected + pairs[i].spanish + "? "));
    ASSERT_NO_FATAL_FAILURE(Send(tmux, pairs[i].keys));
    expected += pairs[i].spanish + "? " + pairs[i].line + "\r\n\r\n";
  }
  expected += "YOUR SCORE IS  100 %\r\n";
  EXPECT_TRUE(tmux.WaitForContents("out", expected));
  EXPECT_EQ(tmux.WaitForExit(), 0);
  EXPECT_EQ(tmux.SettingsAfter(), tmux.SettingsBefore());
}

TEST_F(KeysTest, ATypedCharacterBecomesItsCodePageByte) {
  // ñ typed in a UTF-8 terminal is byte A4h; upper-cased it is A5h, which no English text
  // holds, so the answer is wrong.
  TmuxSession tmux("LANG=C.UTF-8 " + BinaryPath("lexdrill") + " > out");
  const std::string title = "I SPELL IN SPANISH YOU SPELL IN ENGLISH\r\n\r\n";
  ASSERT_TRUE(tmux.WaitForContents("out", title + "DIEZ Y OCHO? "));
  tmux.SendText("ñ");
  // On the screen, where only the typed lines show, its glyph.
  EXPECT_TRUE(tmux.WaitForRow(1, "ñ"));
  tmux.SendKeys({"Enter"});
  EXPECT_TRUE(tmux.WaitForContents("out", title + "DIEZ Y OCHO? \xA4\r\nTRY AGAIN? "));
}

}  // namespace
}  // namespace lexdrill::e2e
