/*
 * The first test runs a table of texts through DizLines, one rule of the format per row, and
 * prints the row's label on a mismatch; the second tests the limit of ten lines.
 */
#include "bbs/diz_text.h"

#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

TEST(DizTextTest, LinesAsAListEntryTakesThem) {
  struct Case {
    const char* label;
    std::string text;
    std::vector<std::string> lines;
  };
  // Longer than the limit by 15 characters, so that the cut shows.
  const std::string long_line(60, 'x');
  const Case cases[] = {
      {"CR LF", "first\r\nsecond\r\n", {"first", "second"}},
      {"LF alone and CR alone", "a\nb\rc", {"a", "b", "c"}},
      {"CR LF CR LF keeps an empty line", "a\r\n\r\nb", {"a", "", "b"}},
      {"blank lines around go", "\r\n  \r\n  title  \r\n more\r\n\r\n \r\n", {"title", " more"}},
      {"cut to 45", long_line, {std::string(45, 'x')}},
      {"control bytes dropped, tab a space",
       "a\x01\x07\x7F"
       "b\tc\x1B[1m",
       {"ab c[1m"}},
      {"CP866 kept", "\x8D\xAE\xA4\xAB\xA8\xE1\xE2 \xF1", {"\x8D\xAE\xA4\xAB\xA8\xE1\xE2 \xF1"}},
      {"Ctrl-Z ends the text",
       "a\r\n\x1A"
       "b\r\n",
       {"a"}},
      {"only blanks", " \r\n\t\r\n", {}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) EXPECT_THAT(DizLines(c.text), ElementsAreArray(c.lines)) << c.label;
}

TEST(DizTextTest, TenLinesAtMost) {
  std::string text;
  for (int k = 1; k <= 14; ++k) text += "line " + std::to_string(k) + "\r\n";
  const std::vector<std::string> lines = DizLines(text);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines.front(), "line 1");
  EXPECT_EQ(lines.back(), "line 10");
  // Blank lines before the text are not counted, so a line after a long run of them is still
  // found.
  EXPECT_THAT(DizLines("\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nlate"), ElementsAre("late"));
  // A million blank lines give no line at all, so here the loop ends at the end of the text and
  // not at the limit.
  EXPECT_THAT(DizLines(std::string(1000000, '\n')), IsEmpty());
}

}  // namespace
