/*
 * The tests give a ticket a file made in memory, build a ListText from it and compare the lines of
 * its entry with those expected. One table covers the settings; another covers the files that give
 * no description, and checks the log for the one line, or none, that each should cost.
 */
#include "bbs/list_text.h"

#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/test_hosts.h"
#include "testing/test_node.h"
#include "testing/zip_archive.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The spaces before the text, the space before the Ctrl-Z and the Ctrl-Z itself must all be gone
// from the entry.
constexpr char kDiz[] = "  Korven nodelist \x1A\r\n";
constexpr char kMultiLineDiz[] = "Line one\r\n\r\nLine three\r\n";

// Empty LDesc lines are left out, so a ticket that sets only Desc gives one line. A blank line
// within a DIZ is dropped here as well, by the test and not by ListText.
std::vector<std::string> EntryLines(const ListEntry& entry) {
  std::vector<std::string> lines{entry.desc};
  for (const std::string& line : entry.ldesc)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

class ListTextTest : public ::testing::Test {
 protected:
  // The file is given by FilePath, where AddFile put it; FileStored is left alone.
  Ticket ArchiveTicket(const std::string& name, const std::string& bytes,
                       const std::string& desc = "Ticket's text") {
    Ticket ticket;
    ticket.Area = "NEWS";
    ticket.FileName = name;
    ticket.Desc = desc;
    ticket.FilePath = node_.AddFile(name, bytes);
    return ticket;
  }

  SessionNode node_;
};

TEST_F(ListTextTest, SettingChoosesTheText) {
  struct Case {
    const char* label;
    DizSettings setting;
    std::string desc;  // the ticket's
    std::vector<std::string> listed;
  };
  const std::string ticket_text = "Ticket's text";
  const std::string diz_text = "Korven nodelist";
  // Rows for an area outrank the default, in both directions: NEWS is switched on over kOff and
  // off over kFirst.
  const Case cases[] = {
      {"off by default", {}, ticket_text, {ticket_text}},
      {"first", {DizUse::kFirst, {}}, ticket_text, {diz_text}},
      {"missing, the ticket has text", {DizUse::kMissing, {}}, ticket_text, {ticket_text}},
      {"missing, the ticket has none", {DizUse::kMissing, {}}, "", {diz_text}},
      {"the area's own row", {DizUse::kOff, {{"NEWS", DizUse::kFirst}}}, ticket_text, {diz_text}},
      {"another area's row", {DizUse::kFirst, {{"OTHER", DizUse::kOff}}}, ticket_text, {diz_text}},
      {"the area switched off",
       {DizUse::kFirst, {{"news", DizUse::kOff}}},
       ticket_text,
       {ticket_text}},
  };
  for (const Case& c : cases) {
    node_.settings.FileIdDiz = c.setting;
    // Turns the "news" row into NEWS, the spelling the tickets use.
    for (AreaDizUse& row : node_.settings.FileIdDiz.Areas) row.Area = UpperCp866(row.Area);
    const Ticket ticket = ArchiveTicket("ARC.ZIP", BuildZip({{"FILE_ID.DIZ", kDiz}}), c.desc);
    const ListText text(node_.run, ticket);
    EXPECT_THAT(EntryLines(text.Entry()), ElementsAreArray(c.listed)) << c.label;
  }
}

TEST_F(ListTextTest, DizLinesBecomeTheEntryAndItsContinuationLines) {
  node_.settings.FileIdDiz.Default = DizUse::kFirst;
  Ticket ticket = ArchiveTicket("ARC.ZIP", BuildZip({{"FILE_ID.DIZ", kMultiLineDiz}}));
  // Filled so that the test fails if the ticket's long text is mixed into a DIZ entry.
  ticket.LDesc[0] = "the ticket's long text";
  const ListText text(node_.run, ticket);
  EXPECT_THAT(EntryLines(text.Entry()), ElementsAre("Line one", "Line three"));
  EXPECT_THAT(node_.LogLines(),
              ElementsAre(">>> Description of ARC.ZIP taken from its FILE_ID.DIZ."));
}

// Whatever the archive refuses, the ticket's text is listed with one line
// saying why; a file that is no archive, or has no DIZ, costs no line.
TEST_F(ListTextTest, RefusedArchiveFallsBackWithOneLine) {
  struct Case {
    const char* label;
    const char* name;
    std::string bytes;
    const char* reason;  // none: no line
  };
  ZipTestEntry encrypted{"FILE_ID.DIZ", kDiz};
  // Bit 0 of a ZIP entry's flags marks it as encrypted.
  encrypted.flags = 1;
  ZipTestEntry bomb{"FILE_ID.DIZ", std::string(1 << 20, ' ')};
  // The entry holds 1 MiB of spaces but declares 10 bytes, so the declared size alone would not
  // show that it is too large.
  bomb.declared_size = 10;
  ZipTestEntry wrong_crc{"FILE_ID.DIZ", kDiz};
  // The text is the usual one; only the checksum does not match.
  wrong_crc.declared_crc = 1;
  const Case cases[] = {
      {"encrypted", "A.ZIP", BuildZip({encrypted}), "it is encrypted"},
      {"bomb", "B.ZIP", BuildZip({bomb}), "it is too large"},
      {"damaged", "C.ZIP", BuildZip({wrong_crc}), "the archive is damaged"},
      {"no archive named ZIP", "D.ZIP", "plain text", "it is no ZIP archive"},
      {"empty DIZ", "E.ZIP", BuildZip({{"FILE_ID.DIZ", " \r\n"}}), "it holds no text"},
      {"no archive", "NODEDIFF.A45", "plain text", nullptr},
      {"no DIZ", "F.ZIP", BuildZip({{"README", "x"}}), nullptr},
  };
  node_.settings.FileIdDiz.Default = DizUse::kFirst;
  for (const Case& c : cases) {
    // The log grows over the whole table, so the lines before each case are counted and cut off
    // below.
    const std::size_t lines_before = node_.LogLines().size();
    const Ticket ticket = ArchiveTicket(c.name, c.bytes);
    const ListText text(node_.run, ticket);
    EXPECT_FALSE(text.FromDiz()) << c.label;
    EXPECT_THAT(EntryLines(text.Entry()), ElementsAre("Ticket's text")) << c.label;
    std::vector<std::string> lines = node_.LogLines();
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(lines_before));
    if (c.reason == nullptr)
      EXPECT_THAT(lines, IsEmpty()) << c.label;
    else
      EXPECT_THAT(lines, ElementsAre(std::string(">>> FILE_ID.DIZ of ") + c.name + " not used: " +
                                     c.reason + "; the ticket's description is listed."))
          << c.label;
  }
}

}  // namespace
