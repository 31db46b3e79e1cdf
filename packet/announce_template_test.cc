/*
 * Checks templates from text to finished lines: parsing, the mistakes reported, field widths, the
 * description column and the split into runs. Most cases parse a small template and compare the
 * rendered lines with the exact text expected, so a change of one space shows up. The split test
 * builds its template by hand and looks at run sizes alone.
 */
#include "config/announce_template.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "packet/announce_render.h"

namespace {

using ::testing::ElementsAre;

// The sizes add up to 1333, and the second file has no description.
const std::vector<AnnouncedFile> kFiles = {
    {"NODEDIFF", "NODEDIFF.A45", 1234, "2:5020/10", {"Nodediff 45", "second line"}},
    {"GAMES", "DOOM.ZIP", 99, "2:5020/20", {}},
};

TEST(AnnounceTemplateTest, PartsFieldsWidthsAndDescriptionColumn) {
  // The name takes 13 columns, the size 6 and the space 1, so the second description line starts
  // after 20 spaces. The line ends are mixed on purpose.
  const std::string text =
      "Hello {echo} from {address}\r\n{files}\n{name:13}{size:6} {desc}\r\n{end}\n"
      "{count} files, {bytes} bytes, {{braces}\n";
  AnnounceTemplate parsed;
  std::vector<TemplateMistake> mistakes;
  ASSERT_TRUE(ParseAnnounceTemplate(text, parsed, mistakes));
  EXPECT_TRUE(mistakes.empty());
  EXPECT_THAT(RenderAnnouncement(parsed, {"FILES.NEW", "2:5020/1", "21 Dec 26"}, kFiles),
              ElementsAre("Hello FILES.NEW from 2:5020/1", "NODEDIFF.A45   1234 Nodediff 45",
                          "                    second line", "DOOM.ZIP         99 ",
                          "2 files, 1333 bytes, {braces}"));
}

TEST(AnnounceTemplateTest, UnknownFieldsStayAsWrittenAndAreNamed) {
  AnnounceTemplate parsed;
  std::vector<TemplateMistake> mistakes;
  // "{x" has no closing brace and so is no field: it is printed as written and adds no fourth
  // mistake.
  ASSERT_TRUE(ParseAnnounceTemplate("{name} {colour}\n{files}\n{name} {sise:4}\n{end}\n{x", parsed,
                                    mistakes));
  ASSERT_EQ(mistakes.size(), 3u);
  EXPECT_EQ(mistakes[0].line, 1u);
  EXPECT_EQ(mistakes[0].what, "unknown field {name} outside the file lines, written as it stands");
  EXPECT_EQ(mistakes[1].what, "unknown field {colour}, written as it stands");
  EXPECT_EQ(mistakes[2].line, 3u);
  EXPECT_THAT(RenderAnnouncement(parsed, {}, {kFiles[1]}),
              ElementsAre("{name} {colour}", "DOOM.ZIP {sise:4}", "{x"));
}

TEST(AnnounceTemplateTest, TemplateWithoutPlaceForFilesIsRefused) {
  // The last text has a space before "{files}", which keeps it from being the marker.
  for (const char* text : {"", "just text\n", "{files}\nno end\n", " {files}\n{end}\n"}) {
    AnnounceTemplate parsed;
    std::vector<TemplateMistake> mistakes;
    EXPECT_FALSE(ParseAnnounceTemplate(text, parsed, mistakes)) << text;
    EXPECT_FALSE(mistakes.empty()) << text;
  }
}

TEST(AnnounceTemplateTest, FilesAreSplitIntoRunsThatFit) {
  AnnounceTemplate one_line{{"head"}, {"{name}"}, {"foot"}};
  std::vector<AnnouncedFile> files(5, kFiles[1]);  // "DOOM.ZIP" and a line end: 9 bytes
  // With its line end this file takes 41 bytes, so the five take 9, 9, 41, 9 and 9.
  files[2].name = std::string(40, 'L');
  struct Case {
    std::size_t max_bytes;
    std::vector<std::size_t> sizes;
  };
  // A run may fill its limit exactly: 9 + 9 = 18 fits in 18, and 18 + 41 = 59 fits in 59, where
  // the next 9 open a second run. With 8 each file is too big and stands alone.
  for (const Case& c : {Case{1000, {5}}, Case{18, {2, 1, 2}}, Case{27, {2, 1, 2}}, Case{59, {3, 2}},
                        Case{8, {1, 1, 1, 1, 1}}}) {
    std::vector<std::size_t> sizes;
    for (const auto& run : SplitAnnouncement(one_line, {}, files, c.max_bytes))
      sizes.push_back(run.size());
    EXPECT_EQ(sizes, c.sizes) << c.max_bytes;
  }
  // No files give no runs, not one empty run.
  EXPECT_TRUE(SplitAnnouncement(one_line, {}, {}, 100).empty());
}

// The file without a description still leaves a line of two spaces, the indent before {desc}.
TEST(AnnounceTemplateTest, BuiltInTemplateListsEveryValueOfAFile) {
  const std::vector<std::string> lines =
      RenderAnnouncement(DefaultAnnounceTemplate(), {"FILES.NEW", "2:5020/1", "21 Dec 26"}, kFiles);
  EXPECT_THAT(lines,
              ElementsAre("New files received by 2:5020/1 on 21 Dec 26:", "",
                          "NODEDIFF         NODEDIFF.A45", "  Size 1234 bytes, from 2:5020/10",
                          "  Nodediff 45", "  second line", "", "GAMES            DOOM.ZIP",
                          "  Size 99 bytes, from 2:5020/20", "  ", "", "2 files, 1333 bytes."));
}

}  // namespace
