// Users' own word lists, end to end: the drill on a list's pairs on redirected streams (right
// and wrong answers, shown answers, Redo from start, the options that choose and turn the
// pairs, the score for lists of several sizes), a list refused in one line before anything is
// touched, and accented words on a terminal, typed as UTF-8 keys and shown as their glyphs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "needs.h"
#include "pty_session.h"
#include "run_binary.h"

namespace lexdrill::e2e {
namespace {

// A directory of list files for one test, removed with it.
class ListFiles {
 public:
  ListFiles() {
    char pattern[] = "/tmp/lexdrill-lists-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    directory_ = pattern;
  }
  ~ListFiles() { std::filesystem::remove_all(directory_); }
  ListFiles(const ListFiles&) = delete;
  ListFiles& operator=(const ListFiles&) = delete;

  // Writes name (which may name a folder) with bytes; returns its path.
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path path = Path(name);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  std::string Path(const std::string& name) const { return directory_ + "/" + name; }

 private:
  std::string directory_;
};

// Runs of the drill on lists need it past its start-up; a refusal comes before it, and needs
// only a terminal where it is shown to leave one alone.
using WordListRunTest = NeedsTheDrill;
using WordListRefusalOnATerminalTest = NeedsATerminal;
using WordListTerminalTest = NeedsTheDrillOnATerminal;

RunResult Drill(const std::vector<std::string>& arguments, const std::string& input) {
  RunOptions options;
  options.arguments = arguments;
  options.input = input;
  return RunProgram(options);
}

std::string Numbered(int count) {
  std::string list;
  for (int i = 1; i <= count; ++i)
    list += "p" + std::to_string(i) + "\ta" + std::to_string(i) + "\n";
  return list;
}

// The score line of points out of pairs: the two-stage percentage, the ratio rounded to
// binary32 first (the test machine's own float arithmetic).
std::string ScoreLine(int points, int pairs) {
  const auto ratio = static_cast<float>(static_cast<double>(points) / (2.0 * pairs));
  const auto shown = static_cast<int>(std::floor(static_cast<double>(ratio) * 100.0 + 0.5));
  return "YOUR SCORE IS  " + std::to_string(shown) + " %\r\n";
}

TEST_F(WordListRunTest, RightAnswersInAnyCase) {
  ListFiles files;
  const std::string list = files.Write("numbers.tsv", "uno\tone\ndos\ttwo\ntres\tthree\n");
  const RunResult result = Drill({list}, "one\r\nTWO\r\n  Three \r\n");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output,
            "numbers\r\n\r\nuno? one\r\n\r\ndos? TWO\r\n\r\ntres?   Three \r\n\r\n"
            "YOUR SCORE IS  100 %\r\n");
  EXPECT_EQ(result.errors, "");
}

TEST_F(WordListRunTest, WrongAnswersShownAnswersAndRedoFromStart) {
  ListFiles files;
  const std::string list =
      files.Write("n.tsv", "#deck:NUMBERS\nuno\tone\ndos\ttwo\ntres\tone, two, three\n");
  const RunResult result = Drill({list},
                                 "eins\r\none\r\nzwei\r\ndrei\r\nvier\r\ntwo\r\none, two, three\r\n"
                                 "\"one, two, three\"\r\n");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output,
            "NUMBERS\r\n\r\n"
            "uno? eins\r\nTRY AGAIN? one\r\n\r\n"
            "dos? zwei\r\nTRY AGAIN? drei\r\nTHE CORRECT ANSWER IS:two\r\n"
            "dos? vier\r\nTHE CORRECT ANSWER IS:two\r\ndos? two\r\n\r\n"
            "tres? one, two, three\r\n\r\nRedo from start\r\n? \"one, two, three\"\r\n\r\n" +
                ScoreLine(3, 3));
}

TEST_F(WordListRunTest, ReversedTheAnswersAreAsked) {
  ListFiles files;
  const std::string list = files.Write("numbers.tsv", "uno\tone\ndos\ttwo\n");
  const RunResult result = Drill({"--reverse", list}, "uno\r\nDOS\r\n");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output,
            "numbers\r\n\r\none? uno\r\n\r\ntwo? DOS\r\n\r\nYOUR SCORE IS  100 %\r\n");
}

// The order a seed gives (the reader's own tests hold the same order), in either form of the
// options; and a shuffle without a seed another order every run.
TEST_F(WordListRunTest, ShuffledInTheOrderOfTheSeed) {
  ListFiles files;
  const std::string list = files.Write("ten.tsv", Numbered(10));
  std::string input;
  std::string expected = "ten\r\n\r\n";
  for (const int i : {4, 3, 5, 6, 9, 8, 1, 10, 7, 2}) {
    input += "a" + std::to_string(i) + "\r\n";
    expected += "p" + std::to_string(i) + "? a" + std::to_string(i) + "\r\n\r\n";
  }
  expected += "YOUR SCORE IS  100 %\r\n";
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--shuffle", "--seed=42", list},
        std::vector<std::string>{list, "--seed", "42"}}) {
    const RunResult result = Drill(arguments, input);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, expected);
  }

  // The first question of three runs without a seed, out of a thousand pairs: not all alike.
  const std::string thousand = files.Write("thousand.tsv", Numbered(1000));
  std::set<std::string> firsts;
  for (int run = 0; run < 3; ++run) {
    const RunResult result = Drill({"--shuffle", thousand}, "");
    const std::string start = "thousand\r\n\r\n";
    ASSERT_TRUE(result.output.starts_with(start)) << result.output;
    firsts.insert(result.output.substr(start.size(), result.output.find('?') - start.size()));
  }
  EXPECT_GT(firsts.size(), 1u);
}

TEST_F(WordListRunTest, SomePairsOnly) {
  ListFiles files;
  const std::string list = files.Write("ten.tsv", Numbered(10));
  // The first two; one right at the second try: 3 points of 4.
  RunResult result = Drill({"--pairs=2", list}, "a1\r\nx\r\na2\r\n");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output,
            "ten\r\n\r\np1? a1\r\n\r\np2? x\r\nTRY AGAIN? a2\r\n\r\nYOUR SCORE IS  75 %\r\n");
  // Three at random, as the seed orders them.
  result = Drill({"--pairs", "3", "--shuffle", "--seed=42", list}, "a4\r\na3\r\na5\r\n");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output,
            "ten\r\n\r\np4? a4\r\n\r\np3? a3\r\n\r\np5? a5\r\n\r\nYOUR SCORE IS  100 %\r\n");
}

// Lists of several sizes, each with some pairs right at once, one at the second try and the
// rest shown: the score line is the two-stage percentage of the points out of twice the pairs.
TEST_F(WordListRunTest, TheScoreOfListsOfEverySize) {
  struct Size {
    int pairs;
    int rightAtOnce;
  };
  ListFiles files;
  for (const Size size : {Size{1, 0}, Size{3, 0}, Size{7, 1}, Size{20, 3}, Size{1000, 500}}) {
    SCOPED_TRACE(size.pairs);
    const std::string list = files.Write(std::to_string(size.pairs) + ".tsv", Numbered(size.pairs));
    std::string input;
    for (int i = 1; i <= size.pairs; ++i) {
      const std::string answer = "a" + std::to_string(i) + "\r\n";
      if (i <= size.rightAtOnce) {
        input += answer;
      } else if (i == size.rightAtOnce + 1) {
        input += "x\r\n" + answer;
      } else {
        input += "x\r\nx\r\n" + answer;
      }
    }
    const RunResult result = Drill({list}, input);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(
        result.output.ends_with("\r\n\r\n" + ScoreLine(2 * size.rightAtOnce + 1, size.pairs)))
        << result.output.substr(result.output.size() -
                                std::min<std::size_t>(80, result.output.size()));
  }
}

// The longest prompt and answer: 255 characters each, the answer a whole line of the editor.
TEST_F(WordListRunTest, TheLongestTexts) {
  ListFiles files;
  const std::string prompt(255, 'p');
  const std::string answer(255, 'a');
  const std::string list = files.Write("long.tsv", prompt + "\t" + answer + "\n");
  const RunResult result = Drill({list}, answer + "\r\n");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output,
            "long\r\n\r\n" + prompt + "? " + answer + "\r\n\r\nYOUR SCORE IS  100 %\r\n");
}

// The built-in twenty as a list drill as the built-in vocabulary does, byte for byte.
TEST_F(WordListRunTest, TheSpanishExampleIsTheBuiltInDrill) {
  for (const std::string name : {"all_right", "wrong_answers", "item_rules"}) {
    SCOPED_TRACE(name);
    const RunResult result =
        Drill({std::string(LEXDRILL_EXAMPLES) + "/spanish.tsv"}, Fixture(name + ".in"));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, Fixture(name + ".out"));
  }
}

// Without a file the options work on the built-in vocabulary, taken as a list: all twenty pairs
// drill as without options, byte for byte.
TEST_F(WordListRunTest, TheBuiltInVocabularyAsAList) {
  RunResult result = Drill({"--pairs=20"}, Fixture("all_right.in"));
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, Fixture("all_right.out"));
  result = Drill({"--reverse", "--pairs", "2"}, "diez y ocho\r\nJUEVES\r\n");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output,
            "I SPELL IN SPANISH YOU SPELL IN ENGLISH\r\n\r\nEIGHTEEN? diez y ocho\r\n\r\n"
            "THURSDAY? JUEVES\r\n\r\nYOUR SCORE IS  100 %\r\n");
}

// A flashcard program's export of notes as plain text, with the columns it adds (the guid, the
// note type, the deck, the tags) and the headers that name them, read as written.
TEST_F(WordListRunTest, AFlashcardExportReadsAsWritten) {
  const std::string export_ = std::string(LEXDRILL_FIXTURES) + "/notes_export.txt";
  std::string input;
  for (const char* answer : {"the house", "the dog", "to eat", "thank you",
                             "\xA4"
                             "and\xA3"}) {
    input += std::string(answer) + "\r\n";
  }
  const RunResult result = Drill({export_}, input);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output,
            "notes_export\r\n\r\nla casa? the house\r\n\r\nel perro? the dog\r\n\r\n"
            "comer? to eat\r\n\r\ngracias? thank you\r\n\r\nthe rhea? \xA4"
            "and\xA3\r\n\r\n"
            "YOUR SCORE IS  100 %\r\n");
}

struct Refusal {
  std::string name;
  std::vector<std::pair<std::string, std::string>> files;  // written before the run
  std::vector<std::string> arguments;                      // names in the directory, options
  std::string errors;                                      // "@" stands for the directory
};

std::vector<Refusal> Refusals() {
  return {
      {"missing", {}, {"@/missing.tsv"}, "lexdrill: @/missing.tsv: No such file or directory\n"},
      {"a directory",
       {{"lists/a.tsv", "a\tb\n"}},
       {"@/lists"},
       "lexdrill: @/lists: Is a directory\n"},
      {"a device", {}, {"/dev/null"}, "lexdrill: /dev/null: not a regular file\n"},
      {"no glyph",
       {{"lists/polish.tsv", "a\tb\n\n\n\n\nc\td\nwszystko mi\u0142e\tall nice\n"}},
       {"@/lists/polish.tsv"},
       "lexdrill: @/lists/polish.tsv:7:12: U+0142 is not in code page 437\n"},
      {"invalid UTF-8",
       {{"latin1.tsv", "caf\xE9\tcoffee\n"}},
       {"@/latin1.tsv"},
       "lexdrill: @/latin1.tsv:1:4: invalid UTF-8 (byte 0xE9)\n"},
      {"a NUL byte",
       {{"nul.tsv", std::string("uno\tone\0\n", 9)}},
       {"@/nul.tsv"},
       "lexdrill: @/nul.tsv:1:8: a NUL byte\n"},
      {"no pair",
       {{"empty.tsv", "# nothing\n"}},
       {"@/empty.tsv"},
       "lexdrill: @/empty.tsv: the list holds no pair\n"},
      {"no separator",
       {{"w.tsv", "uno one\n"}},
       {"@/w.tsv"},
       "lexdrill: @/w.tsv:1: no tab between the prompt and the answer\n"},
      {"a comma file",
       {{"w.csv", "uno\tone\n"}},
       {"@/w.csv"},
       "lexdrill: @/w.csv:1: no comma between the prompt and the answer\n"},
      {"HTML",
       {{"export.txt", "#separator:tab\n#html:true\nuno\tone\n"}},
       {"@/export.txt"},
       "lexdrill: @/export.txt:2: the list holds HTML (#html:true): export it as plain text\n"},
      {"an answer",
       {{"w.tsv", "uno\tone \n"}},
       {"@/w.tsv"},
       "lexdrill: @/w.tsv:1:8: the answer ends with a blank\n"},
      {"reversed",
       {{"w.tsv", "uno \tone\n"}},
       {"--reverse", "@/w.tsv"},
       "lexdrill: @/w.tsv:1:4: the answer ends with a blank\n"},
      {"the second file",
       {{"good.tsv", "uno\tone\n"}, {"bad.tsv", "\tone\n"}},
       {"@/good.tsv", "@/bad.tsv"},
       "lexdrill: @/bad.tsv:1:1: the prompt is empty\n"},
      {"a name with a control",
       {},
       {"@/a\x1b[2Jb.tsv"},
       "lexdrill: @/a\\033[2Jb.tsv: No such file or directory\n"},
      {"a bad value after a file",
       {{"w.tsv", "uno\tone\n"}},
       {"@/w.tsv", "--seed=x"},
       "lexdrill: invalid seed: 'x'\n"},
  };
}

// A refusal's text with "@" standing for the directory of files.
std::string InDirectory(const std::string& text, const ListFiles& files) {
  std::string out;
  const std::string directory = files.Path("");
  for (const char c : text)
    out += c == '@' ? directory.substr(0, directory.size() - 1) : std::string(1, c);
  return out;
}

// Writes the refusal's files; returns its arguments.
std::vector<std::string> Arguments(const Refusal& refusal, const ListFiles& files) {
  for (const auto& [name, bytes] : refusal.files)
    files.Write(name, bytes);
  std::vector<std::string> arguments;
  for (const std::string& argument : refusal.arguments)
    arguments.push_back(InDirectory(argument, files));
  return arguments;
}

// Each refusal: its one line on standard error, exit code 2, no byte of output and none of
// input read.
TEST(WordListRefusalTest, OneLineAndNothingElse) {
  for (const Refusal& refusal : Refusals()) {
    SCOPED_TRACE(refusal.name);
    const ListFiles files;
    RunOptions options;
    options.arguments = Arguments(refusal, files);
    options.input = Fixture("all_right.in");
    const RunResult result = RunProgram(options);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.errors, InDirectory(refusal.errors, files));
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.inputConsumed, 0);
  }
}

// On a terminal (standard input and output, the controlling terminal; standard error a file):
// a refused list sends it no byte and changes none of its settings.
TEST_F(WordListRefusalOnATerminalTest, ARefusalLeavesTheTerminalAlone) {
  for (const Refusal& refusal : Refusals()) {
    SCOPED_TRACE(refusal.name);
    const ListFiles files;
    EXPECT_EQ(RefusalOnATerminal(Arguments(refusal, files)), InDirectory(refusal.errors, files));
  }
}

// A FIFO is refused at once, not waited on; a file that cannot be read says why.
TEST(WordListRefusalTest, FilesThatAreNoLists) {
  ListFiles files;
  const std::string fifo = files.Path("fifo.tsv");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  RunResult result = Drill({fifo}, "");
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.errors, "lexdrill: " + fifo + ": not a regular file\n");
  if (geteuid() != 0) {
    const std::string locked = files.Write("locked.tsv", "uno\tone\n");
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    result = Drill({locked}, "");
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.errors, "lexdrill: " + locked + ": Permission denied\n");
  }
}

// More pairs than a run can count: refused, unless --pairs chooses fewer.
TEST_F(WordListRunTest, TooManyPairsForOneRun) {
  ListFiles files;
  std::string huge;
  constexpr std::size_t kPairs = (std::size_t{1} << 23) + 1;
  huge.reserve(kPairs * 4);
  for (std::size_t i = 0; i < kPairs; ++i)
    huge += "a\tb\n";
  const std::string list = files.Write("huge.tsv", huge);
  huge = {};
  RunResult result = Drill({list}, "b\r\n");
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.errors,
            "lexdrill: a run drills at most 8388608 pairs: choose some with --pairs\n");
  result = Drill({"--pairs=1", list}, "b\r\n");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(result.output.ends_with("YOUR SCORE IS  100 %\r\n")) << result.output;
}

// Spanish, French and German words on the terminal: shown as their glyphs, the answers typed
// as UTF-8 keys in any case (but for the capitals the code page lacks, such as Á).
TEST_F(WordListTerminalTest, AccentsShownAndTyped) {
  ListFiles files;
  const std::string list = files.Write(
      "words.tsv",
      "#deck:ESPA\u00d1OL, FRAN\u00c7AIS, DEUTSCH\n\u00bfqu\u00e9?\twhat?\nthe boy\tel ni\u00f1o\n"
      "street\tStra\u00dfe\nboy\tgar\u00e7on\nover\t\u00fcber\nhello!\t\u00a1hola!\n"
      "coffee\tcaf\u00e9\nest\u00e1\tis\nmore\tm\u00e1s\n");
  PtyOptions options;
  options.arguments = {list};
  PtySession pty(options);
  ASSERT_TRUE(pty.WaitForRow(1, "ESPA\u00d1OL, FRAN\u00c7AIS, DEUTSCH"));
  ASSERT_TRUE(pty.WaitForRow(3, "\u00bfqu\u00e9??"));
  pty.Type("what?\r");
  const std::vector<std::pair<std::string, std::string>> asked = {
      {"the boy", "el ni\u00f1o"}, {"street", "stra\u00dfe"}, {"boy", "GAR\u00c7ON"},
      {"over", "\u00dcBER"},       {"hello!", "\u00a1hola!"}, {"coffee", "CAF\u00c9"},
      {"est\u00e1", "Is"},         {"more", "m\u00e1s"},
  };
  for (const auto& [prompt, typed] : asked) {
    SCOPED_TRACE(prompt);
    ASSERT_TRUE(pty.WaitForRow(2, prompt + "?"));
    pty.Type(typed);
    ASSERT_TRUE(pty.WaitForRow(2, prompt + "? " + typed));
    pty.Type("\r");
  }
  const PtyEnd end = pty.WaitForEnd();
  ASSERT_TRUE(end.ended);
  EXPECT_EQ(end.exitCode, 0);
  // The last screen's words, handed back.
  const std::vector<std::string> rows = ShownRows(pty.Vt());
  EXPECT_NE(std::find(rows.begin(), rows.end(), "YOUR SCORE IS  100 %"), rows.end())
      << pty.DescribeScreen();
  EXPECT_EQ(pty.SettingsNow(), pty.SettingsBefore());
  EXPECT_EQ(HandBackFaults(pty.Vt()), "");
}

}  // namespace
}  // namespace lexdrill::e2e
