#include "lists/word_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "items/scan_item.h"

namespace lexdrill {
namespace {

using namespace std::string_literals;

// A list's bytes in a buffer of exactly the size the reader is promised: one byte of room.
std::unique_ptr<char[]> Buffer(std::string_view text) {
  auto bytes = std::make_unique<char[]>(text.size() + 1);
  std::memcpy(bytes.get(), text.data(), text.size());
  return bytes;
}

// The pairs as "prompt=answer" lines (code page bytes), or the refusal as "LINE:COLUMN: why".
std::string Read(std::string_view text, ListReading reading = {}, WordList* into = nullptr) {
  WordList own;
  WordList& list = into != nullptr ? *into : own;
  const std::optional<ListRefusal> refusal = ReadWordList(Buffer(text), text.size(), reading, list);
  if (refusal) {
    return std::to_string(refusal->line) + ":" + std::to_string(refusal->column) + ": " +
           refusal->reason;
  }
  std::string pairs;
  for (std::size_t i = 0; i < list.pairs.size(); ++i) {
    const ListPair pair = PairAt(list, i);
    pairs += std::string(pair.prompt) + "=" + std::string(pair.answer) + "\n";
  }
  return pairs;
}

ListReading Comma() {
  return {',', false};
}

struct Case {
  std::string name;
  std::string text;
  ListReading reading;
  std::string expected;
};

TEST(WordListTest, ReadsPairsAsWritten) {
  const std::vector<Case> cases = {
      {"tab form", "hola\thello\nadi\u00f3s\tgoodbye\n", {}, "hola=hello\nadi\xA2s=goodbye\n"},
      {"case kept", "DIEZ Y OCHO\tEighteen\n", {}, "DIEZ Y OCHO=Eighteen\n"},
      {"byte order mark", "\xEF\xBB\xBFuno\tone\n", {}, "uno=one\n"},
      {"CR LF", "uno\tone\r\ndos\ttwo\r\n", {}, "uno=one\ndos=two\n"},
      {"no line end at the end", "uno\tone\ndos\ttwo", {}, "uno=one\ndos=two\n"},
      {"CR at the end", "uno\tone\r", {}, "uno=one\n"},
      {"blank lines", "\n  \n\t\r\nuno\tone\n\n", {}, "uno=one\n"},
      {"comments", "# words\n#\nuno\tone\n#separator:comma\ndos\ttwo\n", {}, "uno=one\ndos=two\n"},
      {"further fields", "uno\tone\tnumbers::small tag2\tmore\n", {}, "uno=one\n"},
      {"an answer with a comma", "uno\tone, the number\n", {}, "uno=one, the number\n"},
      {"quotes in the tab form are characters", "\"uno\"\tone\n", {}, "\"uno\"=one\n"},
      {"pipe header", "#separator:Pipe\nuno|one|tag\n", {}, "uno=one\n"},
      {"pipe character", "#separator:|\nuno|one\n", {}, "uno=one\n"},
      {"comma header", "#separator:comma\nuno,one\n", {}, "uno=one\n"},
      {"comma header, blanks around", "# separator : Comma \nuno,one\n", {}, "uno=one\n"},
      {"semicolon character", "#separator:;\nuno;one\n", {}, "uno=one\n"},
      {"tab header on a comma file", "#separator:Tab\nuno\tone, two\n", Comma(), "uno=one, two\n"},
      {"tab character", "#separator:\t\nuno\tone\n", Comma(), "uno=one\n"},
      {"quoted comma", "\"uno, dos\",\"one, two\"\n", Comma(), "uno, dos=one, two\n"},
      {"doubled quote in a prompt", "\"say \"\"hola\"\"\",say hello\n", Comma(),
       "say \"hola\"=say hello\n"},
      {"semicolon quoted", "#separator:semicolon\n\"a;b\";\"c, d\";x\n", {}, "a;b=c, d\n"},
      {"quoted, CR LF", "uno,\"one\"\r\n\"dos\",two\r\n", Comma(), "uno=one\ndos=two\n"},
      {"quoted, no line end", "uno,\"one\"", Comma(), "uno=one\n"},
      {"empty quoted field ignored", "uno,one,\"\"\n", Comma(), "uno=one\n"},
      {"tags column first", "#tags column:1\nsmall\tuno\tone\n", {}, "uno=one\n"},
      {"the meta columns",
       "#guid column:1\n#notetype column:2\n#deck column:3\ng\tBasic\tD\tuno\tone\n",
       {},
       "uno=one\n"},
      {"headers after a pair are comments",
       "uno\tone\n#tags column:1\n#html:true\ndos\ttwo\n",
       {},
       "uno=one\ndos=two\n"},
      {"html false", "#html:false\nuno\tone\n", {}, "uno=one\n"},
      {"unknown headers",
       "#notetype:Basic\n#columns:Front\tBack\n#tags:a b\nuno\tone\n",
       {},
       "uno=one\n"},
      {"reversed", "uno\tone\ndos\ttwo\n", {'\t', true}, "one=uno\ntwo=dos\n"},
      {"accents, both sides",
       "\u00bfqu\u00e9?\twhat?\nni\u00f1o\tchild\nStra\u00dfe\tstreet\n\u00a1hola!\thi!\n"
       "gar\u00e7on\tboy\n\u00fcber\tover\n",
       {},
       "\xA8qu\x82?=what?\nni\xA4o=child\nStra\xE1"
       "e=street\n\xADhola!=hi!\ngar\x87on=boy\n"
       "\x81"
       "ber=over\n"},
      {"accented answers",
       "boy\tgar\u00e7on\nstreet\tStra\u00dfe\n",
       {},
       "boy=gar\x87on\nstreet=Stra\xE1"
       "e\n"},
      {"glyphs in a prompt", "\u263a \u2665 \u2591\tsmile\n", {}, "\x01 \x03 \xB0=smile\n"},
      {"255 characters",
       std::string(255, 'p') + "\t" + std::string(255, 'a') + "\n",
       {},
       std::string(255, 'p') + "=" + std::string(255, 'a') + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Read(c.text, c.reading), c.expected);
  }
}

TEST(WordListTest, RefusesWhatCannotBeDrilled) {
  const std::vector<Case> cases = {
      // Line 7, column 12: the issue's own example.
      {"no glyph",
       "a\tb\n\n# seven\n\n\nc\td\nwszystko mi\u0142e\tall nice\n",
       {},
       "7:12: U+0142 is not in code page 437"},
      {"no glyph after accents",
       "\u00f1and\u00fa\t\u0142o\u015b\n",
       {},
       "1:7: U+0142 is not in code page 437"},
      {"a control character in a prompt",
       "un\x07o\tone\n",
       {},
       "1:3: U+0007, a control character, cannot be shown"},
      {"a lone CR", "uno\ron\te\n", {}, "1:4: U+000D, a control character, cannot be shown"},
      {"a glyph whose byte is a screen control",
       "\u2022 uno\tone\n",
       {},
       "1:1: U+2022 cannot be shown"},
      {"a glyph that no key types", "smile\t\u263a\n", {}, "1:7: U+263A cannot be typed"},
      {"the euro sign", "euro\t\u20ac\n", {}, "1:6: U+20AC is not in code page 437"},
      {"an empty answer", "uno\t\n", {}, "1:5: the answer is empty"},
      {"an empty prompt", "\tone\n", {}, "1:1: the prompt is empty"},
      {"a leading blank", "uno\t one\n", {}, "1:5: the answer begins with a blank"},
      {"a trailing blank", "uno\tone \n", {}, "1:8: the answer ends with a blank"},
      {"a trailing blank before CR LF", "uno\tone \r\n", {}, "1:8: the answer ends with a blank"},
      {"blanks only", "uno\t  \n", {}, "1:5: the answer begins with a blank"},
      {"a double quote",
       "uno\tthe \"one\"\n",
       {},
       "1:9: the answer holds a double quote, which cannot be typed in an answer"},
      {"a long answer",
       "uno\t" + std::string(256, 'a') + "\n",
       {},
       "1:5: the answer is longer than 255 characters"},
      {"a long prompt",
       std::string(256, 'p') + "\tone\n",
       {},
       "1:1: the prompt is longer than 255 characters"},
      {"no separator", "uno\tone\ndos two\n", {}, "2:0: no tab between the prompt and the answer"},
      {"no comma", "uno;one\n", Comma(), "1:0: no comma between the prompt and the answer"},
      {"no pipe",
       "#separator:pipe\nuno\tone\n",
       {},
       "2:0: no '|' between the prompt and the answer"},
      {"only meta columns",
       "#tags column:2\nuno\tone\n",
       {},
       "2:0: no tab between the prompt and the answer"},
      {"HTML",
       "#separator:tab\n#html:True\nuno\tone\n",
       {},
       "2:0: the list holds HTML (#html:true): export it as plain text"},
      {"unknown separator",
       "#separator:Space\nuno one\n",
       {},
       "1:0: unknown separator (tab, comma, semicolon or pipe)"},
      {"bad column number",
       "#tags column:x\nuno\tone\n",
       {},
       "1:0: #tags column: needs a column number from 1 to 1000"},
      {"invalid UTF-8", "uno\tone\nni\xF1o\tchild\n", {}, "2:3: invalid UTF-8 (byte 0xF1)"},
      {"invalid UTF-8 in a comment", "# caf\xE9\nuno\tone\n", {}, "1:6: invalid UTF-8 (byte 0xE9)"},
      {"a surrogate", "uno\t\xED\xA0\x80\n", {}, "1:5: invalid UTF-8 (byte 0xED)"},
      {"cut at the end", "uno\tone\xC3", {}, "1:8: invalid UTF-8 (byte 0xC3)"},
      {"a NUL byte", "uno\tone\ndos\ttw\0o\n"s, {}, "2:7: a NUL byte"},
      {"invalid UTF-8 after a byte order mark",
       "\xEF\xBB\xBFni\xF1o\tchild\n",
       {},
       "1:3: invalid UTF-8 (byte 0xF1)"},
      {"a NUL byte after CR LF and a character of two bytes",
       "uno\tone\r\nd\u00f3s\ttw\0o\r\n"s,
       {},
       "2:7: a NUL byte"},
      {"no pair", "# nothing yet\n\n", {}, "0:0: the list holds no pair"},
      {"empty", "", {}, "0:0: the list holds no pair"},
      {"a quote never closed", "uno,one\n\"dos,two\n", Comma(),
       "2:1: a double quote that is never closed"},
      {"a quote in a field not quoted", "un\"o,one\n", Comma(),
       "1:3: a double quote in a field not quoted"},
      {"text after a closing quote", "\"uno\"s,one\n", Comma(),
       "1:6: text after a closing double quote"},
      {"a blank after a closing quote", "\"uno\" ,one\n", Comma(),
       "1:6: text after a closing double quote"},
      {"a line end in quotes", "uno,\"one\ntwo\"\n", Comma(),
       "1:9: U+000A, a control character, cannot be shown"},
      {"the line after quotes", "\"uno\n\",one\ndos\tx\n", Comma(),
       "1:5: U+000A, a control character, cannot be shown"},
      {"a record over two lines is counted", "\"uno\",\"one, two\"\n\"dos\",\"tw\u0142o\"\n",
       Comma(), "2:10: U+0142 is not in code page 437"},
      {"a fault after a doubled quote", "\"\"\"uno\"\" \u0142\",one\n", Comma(),
       "1:10: U+0142 is not in code page 437"},
      {"a blank at the end of a comma answer", "uno, one\n", Comma(),
       "1:5: the answer begins with a blank"},
      {"a trailing blank in quotes", "uno,\"one \"\n", Comma(),
       "1:9: the answer ends with a blank"},
      {"a deck name without a glyph",
       "#deck:Polski s\u0142\u00f3wka\nuno\tone\n",
       {},
       "1:15: U+0142 is not in code page 437"},
      {"a long deck name",
       "#deck:" + std::string(256, 'd') + "\nuno\tone\n",
       {},
       "1:7: the deck name is longer than 255 characters"},
      // Reversed, the first field is the answer and the second the prompt.
      {"reversed: a blank", "uno \tone\n", {'\t', true}, "1:4: the answer ends with a blank"},
      {"reversed: a double quote",
       "\"uno\"\tone\n",
       {'\t', true},
       "1:1: the answer holds a double quote, which cannot be typed in an answer"},
      {"reversed: a glyph", "\u263a\tsmile\n", {'\t', true}, "1:1: U+263A cannot be typed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Read(c.text, c.reading), c.expected);
  }
}

// Each accepted answer is matched by a line the item rules read as exactly that answer: as it
// stands, or in double quotes where it holds a comma.
TEST(WordListTest, EveryAcceptedAnswerCanBeTyped) {
  const std::vector<std::string> answers = {
      "one",      "ORANGE JUICE", "one, two",  "a,b", "x",    "-1",     "&H10",    "(one)",
      "one  two", "\u00f1u",      "caf\u00e9", "!?",  "it's", "\u00a0", "a\u00a0", "'q'",
  };
  for (const std::string& answer : answers) {
    SCOPED_TRACE(answer);
    WordList list;
    ASSERT_EQ(Read("p\t" + answer + "\n", {}, &list).substr(0, 2), "p=");
    const std::string expected(PairAt(list, 0).answer);
    const std::string typed =
        expected.find(',') != std::string::npos ? "\"" + expected + "\"" : expected;
    const ScannedItem item = ScanItem(typed, 0, ItemKind::Text);
    EXPECT_EQ(item.text, expected);
    EXPECT_EQ(item.separator, 0);
  }
}

TEST(WordListTest, TheFirstDeckHeaderIsTheTitle) {
  WordList list;
  EXPECT_EQ(Read("#deck:Espa\u00f1ol\n#deck:Other\nuno\tone\n", {}, &list), "uno=one\n");
  EXPECT_EQ(list.title, "Espa\xA4ol");
  EXPECT_TRUE(list.titled);
  // A second file's deck leaves it, and its pairs come after the first file's.
  EXPECT_EQ(Read("#deck:Third\ndos\ttwo\n", {}, &list), "uno=one\ndos=two\n");
  EXPECT_EQ(list.title, "Espa\xA4ol");

  WordList untitled;
  EXPECT_EQ(Read("#deck:   \nuno\tone\n", {}, &untitled), "uno=one\n");
  EXPECT_FALSE(untitled.titled);
}

TEST(WordListTest, ARefusedFileAddsNoPairs) {
  WordList list;
  EXPECT_EQ(Read("uno\tone\n", {}, &list), "uno=one\n");
  EXPECT_EQ(Read("dos\ttwo\ntres\n", {}, &list), "2:0: no tab between the prompt and the answer");
  EXPECT_EQ(list.pairs.size(), 1u);
}

TEST(WordListTest, SeparatorsAndTitlesFromFileNames) {
  EXPECT_EQ(DefaultSeparator("words.csv"), ',');
  EXPECT_EQ(DefaultSeparator("lists/WORDS.CSV"), ',');
  EXPECT_EQ(DefaultSeparator("words.tsv"), '\t');
  EXPECT_EQ(DefaultSeparator("csv"), '\t');

  const std::vector<std::pair<std::string, std::string>> titles = {
      {"lists/polish.tsv", "polish"},
      {"words", "words"},
      {"./a.b.txt", "a.b"},
      {".hidden", ".hidden"},
      {"/srv/lists/espa\u00f1ol.tsv", "espa\xA4ol"},
      {"s\u0142\u00f3wka.tsv", "s?\xA2wka"},
      {"\xFF\xFE.tsv", "??"},
      {"t\x07.tsv", "t?"},
  };
  for (const auto& [path, title] : titles) {
    SCOPED_TRACE(path);
    EXPECT_EQ(TitleOfFileName(path), title);
  }
}

TEST(WordListTest, AddedPairsAreAskedEitherWay) {
  const std::vector<ListPair> pairs = {{"DIEZ Y OCHO", "EIGHTEEN"}, {"JUEVES", "THURSDAY"}};
  WordList list;
  AddPairs(list, pairs, false);
  AddPairs(list, pairs, true);
  ASSERT_EQ(list.pairs.size(), 4u);
  EXPECT_EQ(PairAt(list, 1).prompt, "JUEVES");
  EXPECT_EQ(PairAt(list, 1).answer, "THURSDAY");
  EXPECT_EQ(PairAt(list, 2).prompt, "EIGHTEEN");
  EXPECT_EQ(PairAt(list, 2).answer, "DIEZ Y OCHO");
}

std::vector<std::string> Prompts(const WordList& list) {
  std::vector<std::string> prompts;
  for (std::size_t i = 0; i < list.pairs.size(); ++i)
    prompts.emplace_back(PairAt(list, i).prompt);
  return prompts;
}

WordList Numbered(int count) {
  std::vector<std::string> texts;
  for (int i = 1; i <= count; ++i)
    texts.push_back(std::to_string(i));
  std::vector<ListPair> pairs;
  for (const std::string& text : texts)
    pairs.push_back({text, text});
  WordList list;
  AddPairs(list, pairs, false);
  return list;
}

TEST(WordListTest, ChosenPairs) {
  WordList first = Numbered(10);
  ChoosePairs(first, std::nullopt, 3);
  EXPECT_EQ(Prompts(first), (std::vector<std::string>{"1", "2", "3"}));

  WordList all = Numbered(3);
  ChoosePairs(all, std::nullopt, 100);
  EXPECT_EQ(Prompts(all), (std::vector<std::string>{"1", "2", "3"}));

  // The order a seed gives is the same on every machine and in every release that keeps it.
  WordList shuffled = Numbered(10);
  ChoosePairs(shuffled, 42, 10);
  EXPECT_EQ(Prompts(shuffled),
            (std::vector<std::string>{"4", "3", "5", "6", "9", "8", "1", "10", "7", "2"}));

  WordList some = Numbered(10);
  ChoosePairs(some, 42, 4);
  EXPECT_EQ(Prompts(some), (std::vector<std::string>{"4", "3", "5", "6"}));

  // Another seed, another order; each pair once.
  WordList other = Numbered(10);
  ChoosePairs(other, 43, 10);
  EXPECT_NE(Prompts(other), Prompts(shuffled));
  const std::vector<std::string> prompts = Prompts(other);
  EXPECT_EQ(std::set<std::string>(prompts.begin(), prompts.end()).size(), 10u);
}

}  // namespace
}  // namespace lexdrill
