#include "dos/text_file.h"

#include <gtest/gtest.h>

#include "testing/test_hosts.h"

namespace {

using Lines = std::vector<std::string>;

TEST(SplitTextLinesTest, DosRules) {
  struct Case {
    std::string text;
    Lines lines;
  } cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\nb\nc", {"a\nb\nc"}},  // a line feed alone is an ordinary character
      {"a\r\nb\x1a\r\nc", {"a", "b"}},
      {"\x1a", {}},
      {"", {}},
      {std::string("a\0b", 3), {std::string("a\0b", 3)}},
      {std::string(300, 'x') + "\r\nz", {std::string(255, 'x'), "z"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitTextLines(c.text), c.lines) << c.text.substr(0, 10);
}

TEST(SplitTextLinesTest, ListRulesKeepLinesWholeAndEndThemAtLineFeeds) {
  LineRules rules{0, true};
  EXPECT_EQ(SplitTextLines("a\nb\r\nc\rd", rules), (Lines{"a", "b", "c", "d"}));
  EXPECT_EQ(SplitTextLines(std::string(300, 'x'), rules), Lines{std::string(300, 'x')});
}

TEST(TextReaderTest, ReadsAcrossBlocksAndWritesCrLf) {
  TempDir tmp;
  HostDos dos;
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + "\r\n";
  WriteFileBytes(tmp / "big.txt", text);
  DosFile file(dos);
  ASSERT_EQ(file.Open(tmp / "big.txt", OpenMode::kRead), kDosOk);
  TextReader reader(file);
  std::string line;
  int count = 0;
  while (reader.ReadLine(line)) {
    ASSERT_EQ(line, "line " + std::to_string(count));
    ++count;
  }
  EXPECT_EQ(count, 20000);
  EXPECT_EQ(reader.status(), kDosOk);

  DosFile out(dos);
  ASSERT_EQ(out.CreateNew(tmp / "out.txt"), kDosOk);
  TextWriter writer(out);
  EXPECT_EQ(writer.WriteLine("one"), kDosOk);
  EXPECT_EQ(writer.WriteLine(""), kDosOk);
  out.Close();
  EXPECT_EQ(ReadFileBytes(tmp / "out.txt"), "one\r\n\r\n");
}

// The reader of a file, whatever its block size, and the reader of a text
// in memory read every text as the splitter does: line ends split across
// blocks, Ctrl-Z, over-long lines.
TEST(TextReaderTest, ReadsAsTheSplitterAtEveryBlockSize) {
  TempDir tmp;
  HostDos dos;
  const std::string texts[] = {
      "a\r\nb\r\n",
      "a\rb",
      "a\r\n\r\nb",
      "a\nb\nc\r\n",
      "a\r\nb\x1a\r\nc",
      "\x1a",
      "",
      "x\r",
      "\r\n\n\r",
      std::string(300, 'x') + "\r\nz" + std::string(260, 'y') + "\x1a" + "q",
  };
  const LineRules rule_sets[] = {LineRules(), LineRules{kShortStringMax, true}, LineRules{0, true}};
  for (const std::string& text : texts) {
    WriteFileBytes(tmp / "t.txt", text);
    for (const LineRules& rules : rule_sets) {
      const Lines expected = SplitTextLines(text, rules);
      for (std::size_t block : {1, 2, 3, 7, 256, 4096}) {
        SCOPED_TRACE(text.substr(0, 10) + " block " + std::to_string(block) + " rules " +
                     std::to_string(rules.max_length) + (rules.lf_ends_line ? " lf" : ""));
        DosFile file(dos);
        ASSERT_EQ(file.Open(tmp / "t.txt", OpenMode::kRead), kDosOk);
        TextReader reader(file, block);
        Lines lines;
        std::string line;
        while (reader.ReadLine(line, rules)) lines.push_back(line);
        EXPECT_EQ(lines, expected);
      }
      TextReader in_memory(text);
      Lines lines;
      std::string line;
      while (in_memory.ReadLine(line, rules)) lines.push_back(line);
      EXPECT_EQ(lines, expected) << "in memory: " << text.substr(0, 10);
    }
  }
}

TEST(TextReaderTest, ReadErrorEndsTheText) {
  TempDir tmp;
  HostDos real;
  WriteFileBytes(tmp / "t.txt", "a\r\nb\r\n");
  FaultyDos dos(real, 2, kDosReadFault);  // the open succeeds, the first read fails
  DosFile file(dos);
  ASSERT_EQ(file.Open(tmp / "t.txt", OpenMode::kRead), kDosOk);
  TextReader reader(file);
  std::string line;
  EXPECT_FALSE(reader.ReadLine(line));
  EXPECT_EQ(reader.status(), kDosReadFault);
}

}  // namespace
