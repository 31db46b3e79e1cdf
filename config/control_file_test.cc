/*
 * Drives ControlFile over small files written to a temporary directory, and checks the table, the
 * status codes, the headers and the line numbers it reports. Most tests go through ReaderOver,
 * which writes the text and builds the reader, then call FindSection and look at entries through
 * GetVariable or Entry. The tests on memory, faults and open counts build their own reader on a
 * special Dos host instead. Status is overwritten by each search and lookup, so it has to be
 * checked before the next call.
 */
#include "config/control_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "testing/test_hosts.h"

namespace {

using namespace std::string_literals;

class ControlFileTest : public ::testing::Test {
 protected:
  // A reader over a control file holding exactly text.
  ControlFile& ReaderOver(const std::string& text) {
    // The file must exist before the reader is built, because the constructor opens it. Building a
    // new reader destroys the one before, so a reference returned by an earlier call must not be
    // used after this one.
    WriteFileBytes(path_, text);
    reader_.emplace(host_, path_);
    EXPECT_EQ(reader_->Status, kCtlOk);
    return *reader_;
  }
  // Entry number (1 to 100) of the section loaded last.
  const ControlEntry& Entry(std::size_t number) {
    static const ControlEntry kNoEntry;
    // Entries() is null when the table was not allocated; the test is then marked as failed and
    // gets an empty entry, where indexing through the null pointer would crash it.
    if (reader_->Entries() == nullptr) {
      ADD_FAILURE() << "no section was loaded";
      return kNoEntry;
    }
    return (*reader_->Entries())[number - 1];
  }

  TempDir dir_;
  HostDos host_;
  std::string path_ = dir_ / "TEST.CTL";
  std::optional<ControlFile> reader_;
};

TEST_F(ControlFileTest, StatusTextGivesEachCodesTextAndClearsStatus) {
  const struct {
    std::int16_t code;
    const char* text;
  } cases[] = {
      {0, "Ok"},
      {1, "Memory Allocation Error"},
      {2, "File Not Found"},
      {3, "Read Error"},
      {4, "Section Not Found"},
      {5, "Variable Not Found"},
      {6, "Parameter Not Found"},
      {7, "Invalid value"},
  };
  ControlFile& reader = ReaderOver("");
  for (const auto& c : cases) {
    // A code other than 0 is set first, as otherwise the check that StatusText clears Status would
    // pass without it doing anything.
    reader.Status = kCtlSectionNotFound;
    EXPECT_EQ(reader.StatusText(c.code), c.text) << "code " << c.code;
    EXPECT_EQ(reader.Status, kCtlOk) << "code " << c.code;
  }
  // 99 is no code of the reader and takes the default branch, whose wording is left open here.
  EXPECT_FALSE(reader.StatusText(99).empty());
}

TEST_F(ControlFileTest, MissingFileGivesFileNotFoundAndStaysUsable) {
  ControlFile reader(host_, dir_ / "NONE.CTL");
  EXPECT_EQ(reader.Status, kCtlFileNotFound);
  EXPECT_FALSE(reader.IsOpen());
  EXPECT_EQ(reader.Path(), dir_ / "NONE.CTL");
  // The table was allocated before the open failed, so GetVariable searches 100 empty entries and
  // reports the variable as not found, while a search for a section reports the file.
  reader.FindSection("Paths");
  EXPECT_EQ(reader.Status, kCtlFileNotFound);
  EXPECT_EQ(reader.GetVariable("LogPath"), "");
  EXPECT_EQ(reader.Status, kCtlVariableNotFound);
}

TEST_F(ControlFileTest, ShortMemoryGivesAllocationErrorWithoutOpening) {
  WriteFileBytes(path_, "[Paths]\r\nA 1\r\n");
  // The constructor compares with "less than", so 51199 bytes are too few and exactly 51200, tried
  // below, are enough.
  LowMemoryDos short_dos(host_, kControlTableBytes - 1);
  ControlFile starved(short_dos, path_);
  EXPECT_EQ(starved.Status, kCtlMemoryAllocationError);
  EXPECT_FALSE(starved.IsOpen());
  EXPECT_EQ(starved.Entries(), nullptr);
  // Without a table the file was never opened, so the search gives File Not Found and not the
  // memory error again; GetVariable returns before it touches the null table.
  starved.FindSection("Paths");
  EXPECT_EQ(starved.Status, kCtlFileNotFound);
  EXPECT_EQ(starved.GetVariable("A"), "");
  EXPECT_EQ(starved.Status, kCtlVariableNotFound);

  LowMemoryDos enough_dos(host_, kControlTableBytes);
  ControlFile fed(enough_dos, path_);
  EXPECT_EQ(fed.Status, kCtlOk);
  EXPECT_TRUE(fed.IsOpen());
}

TEST_F(ControlFileTest, ValueLosesCommentAndSpacesAndComesBackUpperCased) {
  ControlFile& reader = ReaderOver("[Paths]\r\nLogPath /var/log/korven   ; where the log goes\r\n");
  reader.FindSection("Paths");
  ASSERT_EQ(reader.Status, kCtlOk);
  // The entry keeps the letter case of the file; folding happens in GetVariable, on the names
  // compared and on the value returned.
  EXPECT_EQ(Entry(1).Name, "LogPath");
  EXPECT_EQ(Entry(1).Value, "/var/log/korven");
  for (const char* name : {"LogPath", "logpath", "LOGPATH"}) {
    EXPECT_EQ(reader.GetVariable(name), "/VAR/LOG/KORVEN") << name;
    EXPECT_EQ(reader.Status, kCtlOk) << name;
  }
}

TEST_F(ControlFileTest, HeaderMustReadExactlyBracketNameBracket) {
  // The remark is cut and the line trimmed before the whole line is compared with "[PATHS]". So
  // "[PATHS];x" matches, "[Pa;ths]" is cut to "[Pa" and does not, and spaces inside the brackets
  // or text after them count as a difference.
  const struct {
    std::string text;
    bool found;
  } cases[] = {
      {"\t  [paths]   ; the directories\r\nA 1\r\n", true},
      {"[PATHS];x\r\nA 1\r\n", true},
      {"[ Paths]\r\nA 1\r\n", false},
      {"[Paths ]\r\nA 1\r\n", false},
      {"[Paths] more\r\nA 1\r\n", false},
      {"[Paths]x\r\nA 1\r\n", false},
      {"Paths\r\nA 1\r\n", false},
      {"[Pa;ths]\r\nA 1\r\n", false},
      {"", false},
      {"A 1\r\nB 2\r\n", false},
  };
  for (const auto& c : cases) {
    ControlFile& reader = ReaderOver(c.text);
    reader.FindSection("Paths");
    EXPECT_EQ(reader.Status, c.found ? kCtlOk : kCtlSectionNotFound) << c.text;
  }
}

TEST_F(ControlFileTest, CyrillicNamesFoldLikeLatinOnes) {
  // "[пути]" in code page 866 found as "[ПУТИ]".
  ControlFile& reader = ReaderOver("[\xAF\xE3\xE2\xA8]\r\n\xAF\xE3\xE2\xEC d\xA8r\r\n");
  // The name is given in capitals and the header stands in small letters, so a match needs folding
  // beyond ASCII. In the value, byte A8 comes back as 88, while the entry itself still holds A8.
  reader.FindSection("\x8F\x93\x92\x88");
  ASSERT_EQ(reader.Status, kCtlOk);
  EXPECT_EQ(reader.GetVariable("\xAF\xE3\xE2\xEC"), "D\x88R");
  EXPECT_EQ(Entry(1).Value, "d\xA8r");
}

TEST_F(ControlFileTest, FoldCaseOffComparesExactlyAndKeepsValues) {
  ControlFile& reader = ReaderOver("[Paths]\r\nLogPath /var/log\r\n");
  // FoldCase is read at each comparison, so it has to be set before the search and not only before
  // the lookup. The failed search reads to the end of the file, and the next one starts again at
  // its beginning.
  reader.FoldCase = false;
  reader.FindSection("PATHS");
  EXPECT_EQ(reader.Status, kCtlSectionNotFound);
  reader.FindSection("Paths");
  ASSERT_EQ(reader.Status, kCtlOk);
  EXPECT_EQ(reader.GetVariable("LOGPATH"), "");
  EXPECT_EQ(reader.Status, kCtlVariableNotFound);
  EXPECT_EQ(reader.GetVariable("LogPath"), "/var/log");
}

TEST_F(ControlFileTest, SectionRunsToTheEndOfTheFile) {
  // The table gets six entries: A 1, A 2, [Misc], C 3, [Paths] and D 4. Later headers are stored
  // like other lines, as values without a name, which is why entry 3 reads "[Misc]" and entry 7 is
  // empty. "Before 0" stands ahead of the first match and is passed over.
  ControlFile& reader =
      ReaderOver("Before 0\r\n[Paths]\r\nA 1\r\nA 2\r\n[Misc]\r\nC 3\r\n[Paths]\r\nD 4\r\n");
  reader.FindSection("Paths");
  ASSERT_EQ(reader.Status, kCtlOk);
  EXPECT_EQ(reader.GetVariable("A"), "1");  // the first of two
  EXPECT_EQ(reader.GetVariable("C"), "3");  // under a later header
  EXPECT_EQ(reader.GetVariable("D"), "4");
  EXPECT_EQ(reader.GetVariable("Before"), "");
  EXPECT_EQ(reader.Status, kCtlVariableNotFound);
  EXPECT_EQ(Entry(3).Name, "");
  EXPECT_EQ(Entry(3).Value, "[Misc]");
  EXPECT_EQ(Entry(7).Value, "");
}

TEST_F(ControlFileTest, SectionsCanBeSelectedInAnyOrder) {
  ControlFile& reader = ReaderOver("[Paths]\r\nA 1\r\n[Misc]\r\nB 2\r\n");
  // Misc is the last section, so finding it first proves that the next search goes back to the
  // beginning. A is not found meanwhile, as it stands before the header.
  reader.FindSection("Misc");
  ASSERT_EQ(reader.Status, kCtlOk);
  EXPECT_EQ(reader.GetVariable("A"), "");
  reader.FindSection("Paths");
  ASSERT_EQ(reader.Status, kCtlOk);
  EXPECT_EQ(reader.GetVariable("A"), "1");
  reader.FindSection("Misc");
  ASSERT_EQ(reader.Status, kCtlOk);
  EXPECT_EQ(reader.GetVariable("B"), "2");
}

TEST_F(ControlFileTest, FailedSearchKeepsTheTableOfTheLastSection) {
  ControlFile& reader = ReaderOver("[Paths]\r\nA 1\r\n");
  reader.FindSection("Paths");
  // The table is cleared only once a header has matched, so a search that finds none leaves the
  // entries of Paths in place.
  reader.FindSection("Misc");
  EXPECT_EQ(reader.Status, kCtlSectionNotFound);
  EXPECT_EQ(reader.GetVariable("A"), "1");
}

TEST_F(ControlFileTest, HeaderAsLastLineGivesAnEmptyTable) {
  ControlFile& reader = ReaderOver("A 1\r\n[Paths] ; nothing below\r\n\r\n   \r\n");
  reader.FindSection("Paths");
  ASSERT_EQ(reader.Status, kCtlOk);
  // All 100 entries are checked, since blank lines below the header must not use one up.
  for (std::size_t i = 1; i <= kMaxEntries; ++i) {
    EXPECT_EQ(Entry(i).Name, "") << i;
    EXPECT_EQ(Entry(i).Value, "") << i;
  }
  EXPECT_EQ(reader.GetVariable("A"), "");
  EXPECT_EQ(reader.Status, kCtlVariableNotFound);
}

TEST_F(ControlFileTest, EntriesSplitAtTheFirstSpaceOnly) {
  // Tabs become spaces before the split, and the value is trimmed at its ends only, so
  // "Name\tsplit\tvalue" gives "split value" while inner runs of spaces stay. "Name ;only a
  // remark" is cut to one word and so becomes a value without a name. A byte-order mark that is
  // not at the start of the file stays part of the name.
  const struct {
    std::string line;
    const char* name;
    const char* value;
  } cases[] = {
      {"Name Value", "Name", "Value"},
      {"Name    spaced  out   value  ", "Name", "spaced  out   value"},
      {"Name\tValue", "Name", "Value"},
      {"Name \t Value\t", "Name", "Value"},
      {"Name\tsplit\tvalue", "Name", "split value"},
      {"\xEF\xBB\xBFName Value", "\xEF\xBB\xBFName", "Value"},
      {"Lonely", "", "Lonely"},
      {"Name ;only a remark", "", "Name"},
      {"Name va;lue", "Name", "va"},
      {"\t\x01 Name Value", "Name", "Value"},
  };
  for (const auto& c : cases) {
    ReaderOver("[S]\r\n" + c.line + "\r\n").FindSection("S");
    ASSERT_EQ(reader_->Status, kCtlOk) << c.line;
    EXPECT_EQ(Entry(1).Name, c.name) << c.line;
    EXPECT_EQ(Entry(1).Value, c.value) << c.line;
  }
}

TEST_F(ControlFileTest, LineEnds) {
  // Some literals are split after \x1A because a hex escape takes in every hex digit that follows:
  // "\x1AB" would be one escape, not Ctrl-Z and a B. The last text needs the s suffix, as a plain
  // literal turned into a string would end at its first NUL.
  const struct {
    const char* label;
    std::string text;
    std::int16_t status;
    const char* b;  // value of B, when found
  } cases[] = {
      {"CR LF", "[S]\r\nA 1\r\nB 2\r\n", kCtlOk, "2"},
      {"CR alone", "[S]\rA 1\rB 2", kCtlOk, "2"},
      {"CR CR LF LF", "[S]\r\r\n\nB 2\r\n\n", kCtlOk, "2"},
      {"LF alone", "[S]\nA 1\nB 2\n", kCtlOk, "2"},
      {"LF alone, last line without end", "[S]\nA 1\nB 2", kCtlOk, "2"},
      {"mixed", "[S]\nA 1\r\nB 2\rC 3\n", kCtlOk, "2"},
      {"LF CR", "[S]\n\rB 2\n\r", kCtlOk, "2"},
      {"LF ends a value", "[S]\r\nB 2\n3\r\n", kCtlOk, "2"},
      {"Ctrl-Z ends the text",
       "[S]\r\nA 1\r\n\x1A"
       "B 2\r\n",
       kCtlOk, ""},
      {"Ctrl-Z inside a line",
       "[S]\r\nB 2\x1A"
       "3\r\n",
       kCtlOk, "2"},
      {"Ctrl-Z before the header", "\x1A[S]\r\nB 2\r\n", kCtlSectionNotFound, ""},
      {"control characters skipped", "\x01\x02\t\0\x1F [S]\r\n\0\0\r\n\t B 2\r\n"s, kCtlOk, "2"},
  };
  for (const auto& c : cases) {
    ControlFile& reader = ReaderOver(c.text);
    reader.FindSection("S");
    EXPECT_EQ(reader.Status, c.status) << c.label;
    if (c.status == kCtlOk) {
      EXPECT_EQ(reader.GetVariable("B"), c.b) << c.label;
    }
  }
}

TEST_F(ControlFileTest, OnlyTheFirst255CharactersOfALineCount) {
  // "A " takes two of the 255 characters, which leaves 253 for the value; the remark lies past the
  // limit. The rest of the line is dropped and does not become an entry of its own, so B is entry
  // 2.
  std::string line = "A " + std::string(260, 'x') + " ;remark";
  ControlFile& reader = ReaderOver("[S]\r\n" + line + "\r\nB 2\r\n");
  reader.FindSection("S");
  ASSERT_EQ(reader.Status, kCtlOk);
  EXPECT_EQ(Entry(1).Value, std::string(253, 'x'));
  EXPECT_EQ(Entry(2).Name, "B");
}

TEST_F(ControlFileTest, LinesPastTheHundredthAreIgnored) {
  std::string text = "[S]\r\n";
  // Each name carries its number, so finding N100 but not N101 shows exactly where the table is
  // full. The lines beyond it are still read, and Status stays 0.
  for (int i = 1; i <= 150; ++i) text += "N" + std::to_string(i) + " " + std::to_string(i) + "\r\n";
  ControlFile& reader = ReaderOver(text);
  reader.FindSection("S");
  ASSERT_EQ(reader.Status, kCtlOk);
  EXPECT_EQ(reader.GetVariable("N100"), "100");
  EXPECT_EQ(reader.GetVariable("N101"), "");
  EXPECT_EQ(reader.Status, kCtlVariableNotFound);
}

TEST_F(ControlFileTest, BadInputNeverBreaksTheReader) {
  // A fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(20261220);
  std::string garbage(300000, '\0');
  for (char& ch : garbage) ch = static_cast<char>(random() & 0xFF);
  const struct {
    const char* label;
    std::string text;
  } cases[] = {
      {"binary garbage", garbage},
      {"header then garbage", "[S]\r\n" + garbage},
      {"NUL bytes", std::string(100000, '\0')},
      {"header then NUL bytes", "[S]\r\n" + std::string(100000, '\0')},
      {"no line ends", std::string(1 << 20, 'a')},
      {"header then no line ends", "[S]\r\nB " + std::string(1 << 20, 'b')},
      {"only line ends", std::string(70000, '\r')},
      {"only brackets and semicolons", std::string(70000, '[') + std::string(70000, ';')},
  };
  for (const auto& c : cases) {
    ControlFile& reader = ReaderOver(c.text);
    reader.FindSection("S");
    // Either result is allowed, because random bytes may or may not contain the header; a read
    // error is not.
    EXPECT_TRUE(reader.Status == kCtlOk || reader.Status == kCtlSectionNotFound) << c.label;
    for (const ControlEntry& entry : *reader.Entries()) {
      EXPECT_LE(entry.Name.size(), kShortStringMax) << c.label;
      EXPECT_LE(entry.Value.size(), kShortStringMax) << c.label;
    }
    reader.GetVariable("B");
    reader.FindSection("Other");
    // The file itself is closed after a search that reached its end, but IsOpen still holds, as
    // the next search can go on from there.
    EXPECT_TRUE(reader.IsOpen()) << c.label;
  }
}

TEST_F(ControlFileTest, HeaderThenLongLineKeepsIts255Characters) {
  ControlFile& reader = ReaderOver("[S]\r\nB " + std::string(1 << 20, 'b'));
  reader.FindSection("S");
  ASSERT_EQ(reader.Status, kCtlOk);
  // The value is folded, so the 253 small letters that fit after "B " come back as capitals.
  EXPECT_EQ(reader.GetVariable("B"), std::string(253, 'B'));
}

TEST_F(ControlFileTest, ReadErrorInTheHeaderSearchLeavesTheFileWhereItStopped) {
  WriteFileBytes(path_, "[S]\r\nB 2\r\n");
  // Call 1 opens the file, call 2 is the first read.
  FaultyDos faulty(host_, 2, kDosReadFault);
  ControlFile reader(faulty, path_);
  // The constructor opens the file without reading a line, so the fault shows up only in
  // FindSection.
  ASSERT_EQ(reader.Status, kCtlOk);
  reader.FindSection("S");
  EXPECT_EQ(reader.Status, kCtlReadError);
  EXPECT_TRUE(reader.IsOpen());
  // Nothing was read, so the search goes on from the start.
  reader.FindSection("S");
  ASSERT_EQ(reader.Status, kCtlOk);
  EXPECT_EQ(reader.GetVariable("B"), "2");
}

TEST_F(ControlFileTest, ReadErrorWhileLoadingEndsTheLoadAndRestarts) {
  // The second block read fails while the section is loaded.
  std::string text = "[S]\r\nB 2\r\n";
  while (text.size() < 200000) text += "Filler " + std::string(60, 'f') + "\r\n";
  // 200000 bytes are far more than one block of 4096, so there is a second read to fail, and B
  // lies in the first block. The text is also over the 65536 bytes kept in memory.
  WriteFileBytes(path_, text);
  FaultyDos faulty(host_, 3, kDosReadFault);
  ControlFile reader(faulty, path_);
  reader.FindSection("S");
  EXPECT_EQ(reader.Status, kCtlReadError);
  ASSERT_TRUE(faulty.failed());
  ASSERT_NE(reader.Entries(), nullptr);
  // A load cut short keeps the entries read up to the error, so callers must look at Status before
  // they rely on the table.
  EXPECT_EQ((*reader.Entries())[0].Name, "B");
  // The file was reopened: the next search starts at the beginning.
  reader.FindSection("S");
  ASSERT_EQ(reader.Status, kCtlOk);
  EXPECT_EQ(reader.GetVariable("B"), "2");
}

TEST_F(ControlFileTest, EveryFileOpenedIsClosed) {
  // A file of a few kilobytes is opened and read once, whatever is searched
  // after; a larger one is opened again by each search after the first,
  // and none opens it for nothing.
  const struct {
    // The padding of 70000 characters takes the file past 65536 bytes, so it is not kept. The
    // first search uses the file the constructor opened and the other two open it again, which
    // makes 3.
    std::string padding;
    int opened;
  } cases[] = {{"", 1}, {";" + std::string(70000, 'x') + "\r\n", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.padding.size());
    WriteFileBytes(path_, "[Paths]\r\nA 1\r\n" + c.padding);
    OpenCountingDos counting(host_);
    {
      // The inner scope destroys the reader before the counts are compared, so that a close left
      // to its destructor is counted too.
      ControlFile reader(counting, path_);
      reader.FindSection("Paths");
      reader.FindSection("Misc");
      EXPECT_EQ(reader.Status, kCtlSectionNotFound);
      reader.FindSection("Paths");
      EXPECT_EQ(reader.Status, kCtlOk);
      EXPECT_EQ(reader.GetVariable("A"), "1");
      EXPECT_TRUE(reader.IsOpen());
    }
    EXPECT_EQ(counting.opened, c.opened);
    EXPECT_EQ(counting.closed, c.opened);
  }
}

}  // namespace

namespace {

// Line numbers count every line end the file has, blank lines and comments
// included, whichever of CR LF, CR or LF ends them; only the first line may
// begin with a byte-order mark, which is skipped.
TEST_F(ControlFileTest, EntriesAndHeadersKnowTheirLines) {
  const struct {
    const char* label;
    std::string text;
  } cases[] = {
      {"CR LF", "; top\r\n\r\n[A]\r\n  \r\nX 1\r\n[B] ; two\r\nY 2\r\n"},
      {"CR alone", "; top\r\r[A]\r  \rX 1\r[B] ; two\rY 2\r"},
      {"LF alone", "; top\n\n[A]\n  \nX 1\n[B] ; two\nY 2"},
      {"mixed", "; top\r\n\n[A]\r  \r\nX 1\n[B] ; two\r\nY 2\r\n"},
      {"byte-order mark", "\xEF\xBB\xBF; top\r\n\r\n[A]\r\n  \r\nX 1\r\n[B] ; two\r\nY 2\r\n"},
  };
  for (const auto& c : cases) {
    ControlFile& reader = ReaderOver(c.text);
    reader.FindSection("A");
    ASSERT_EQ(reader.Status, kCtlOk) << c.label;
    EXPECT_EQ(Entry(1).Line, 5u) << c.label;
    EXPECT_EQ(Entry(2).Line, 6u) << c.label;  // the later header, an entry too
    EXPECT_EQ(Entry(3).Line, 7u) << c.label;
    EXPECT_EQ(Entry(4).Line, 0u) << c.label;
    ASSERT_EQ(reader.Headers().size(), 2u) << c.label;
    EXPECT_EQ(reader.Headers()[0].Text, "[A]") << c.label;
    EXPECT_EQ(reader.Headers()[0].Line, 3u) << c.label;
    EXPECT_EQ(reader.Headers()[1].Text, "[B]") << c.label;
    EXPECT_EQ(reader.Headers()[1].Line, 6u) << c.label;
    reader.GetVariable("Y");
    EXPECT_EQ(reader.FoundLine(), 7u) << c.label;
    // A second search reads the file again without adding headers.
    reader.FindSection("B");
    EXPECT_EQ(reader.Headers().size(), 2u) << c.label;
  }
}

TEST_F(ControlFileTest, AByteOrderMarkCountsOnlyAtTheStart) {
  ReaderOver("\xEF\xBB\xBF[Paths]\r\nA 1\r\n").FindSection("Paths");
  EXPECT_EQ(reader_->Status, kCtlOk);
  // The mark is removed only when it is the very first thing in the file. After a skipped blank
  // line or space it stays in the text, so the line does not equal "[PATHS]" and the section is
  // not found.
  ReaderOver("\r\n\xEF\xBB\xBF[Paths]\r\nA 1\r\n").FindSection("Paths");
  EXPECT_EQ(reader_->Status, kCtlSectionNotFound);
  ReaderOver(" \xEF\xBB\xBF[Paths]\r\nA 1\r\n").FindSection("Paths");
  EXPECT_EQ(reader_->Status, kCtlSectionNotFound);
}

}  // namespace
