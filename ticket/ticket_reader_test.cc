/*
 * Tests how ticket text becomes the fields of a Ticket: keyword matching, trimming, case folding,
 * repeated keywords, line ends and size limits. Parse feeds text straight to StoreTicketText,
 * while Read first puts the bytes in a file and goes through ReadTicket, so path splitting, the
 * "Loading" line and raw-byte handling are tested that way. Both report into the log of the
 * fixture's node, which collects lines over a whole test. Checks on the log therefore cover the
 * earlier calls in that test too.
 */
#include "ticket/ticket_reader.h"

#include <random>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/test_node.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class TicketReaderTest : public ::testing::Test {
 protected:
  // Starts from a fresh Ticket on each call, so a repeat is only seen between lines of the same
  // text, not between two calls.
  Ticket Parse(const std::string& text) {
    Ticket ticket;
    StoreTicketText(node_.log, text, ticket);
    return ticket;
  }
  Ticket Read(const std::string& name, const std::string& bytes) {
    Ticket ticket;
    ReadTicket(node_.run, node_.AddFile(name, bytes), ticket);
    return ticket;
  }

  // GoogleTest builds a new fixture for each test, so log lines and changed settings do not carry
  // over to the next one.
  SessionNode node_;
};

struct StoringCase {
  const char* line;
  // Pointer to member: lets one table check different fields through ticket.*field.
  std::string Ticket::*field;
  std::string expected;
};

TEST_F(TicketReaderTest, StoresEachKeywordByItsRule) {
  // One space separates keyword and value, and a tab does not. AREA values lose outer spaces but
  // keep tabs, while DESC and SIZE keep any further spaces: "SIZE  1024 " gives " 1024 ". A value
  // of spaces alone shrinks to one space, so "AREA" plus three spaces gives " ", but plus one
  // space gives "". Rows such as "AREAS NEWS" expect an empty Area because the keyword must match
  // as a whole from the start of the line.
  const StoringCase cases[] = {
      {"area nodediff", &Ticket::Area, "NODEDIFF"},
      {"AREA", &Ticket::Area, ""},
      {"AREA ", &Ticket::Area, ""},
      {"AREA   NEWS   ", &Ticket::Area, "NEWS"},
      {"AREA   ", &Ticket::Area, " "},
      {"AREA \tNEWS\t", &Ticket::Area, "\tNEWS\t"},
      {"AREA\tNEWS", &Ticket::Area, ""},
      {" AREA NEWS", &Ticket::Area, ""},
      {"AREAS NEWS", &Ticket::Area, ""},
      {"AREADESC Weekly news", &Ticket::Area, ""},
      {"AreaDesc  Weekly news  ", &Ticket::AreaDesc, "Weekly news"},
      {"FILE nodediff.z45", &Ticket::FileName, "NODEDIFF.Z45"},
      {"DESC  Weekly list ", &Ticket::Desc, " Weekly list "},
      {"Desc Nodelist", &Ticket::Desc, "Nodelist"},
      {"CRC 1a2b3c4d", &Ticket::Crc, "1A2B3C4D"},
      {"SIZE  1024 ", &Ticket::Size, " 1024 "},
      {"replaces nodediff.*", &Ticket::Replaces, "NODEDIFF.*"},
      {"Origin 2:5020/1 ", &Ticket::Origin, "2:5020/1"},
      {"From 2:5020/52", &Ticket::From, "2:5020/52"},
      // Code page 866: small Cyrillic letters fold in the upper-cased values
      // only; the small yo (F1h) never folds.
      {"AREA \xa0\xaf\xe0\xef\xf1", &Ticket::Area, "\x80\x8f\x90\x9f\xf1"},
      {"FILE \xa0.zip", &Ticket::FileName, "\x80.ZIP"},
      {"ORIGIN \xe0", &Ticket::Origin, "\x90"},
      {"AREADESC \xa0\xe0", &Ticket::AreaDesc, "\xa0\xe0"},
      {"DESC \xa0\xe0", &Ticket::Desc, "\xa0\xe0"},
      {"SIZE \xa0", &Ticket::Size, "\xa0"},
  };
  for (const StoringCase& c : cases) {
    const Ticket ticket = Parse(std::string(c.line) + "\r\n");
    EXPECT_EQ(ticket.*c.field, c.expected) << "line: " << c.line;
  }
  // Lines with an unknown keyword or no value are passed over without a log entry.
  EXPECT_THAT(node_.LogLines(), IsEmpty());
}

TEST_F(TicketReaderTest, KeepLongNameCaseKeepsTheSpellingOfNamesThatAreNot83) {
  // A name counts as 8.3 with one to eight characters, then at most one dot and up to three more.
  // "12345678.zip" and "arc." still fit and are upper-cased. "readme.text" has a four-letter
  // extension, "a.b.c" two dots and ".profile" nothing before the dot, so these keep their case.
  const struct {
    const char* file;
    const char* kept;  // with the setting on; off, every name is upper-cased
  } cases[] = {
      {"linux-tools-2024.12.tar.gz", "linux-tools-2024.12.tar.gz"},
      {"LongerThan8.zip", "LongerThan8.zip"},
      {"readme.text", "readme.text"},
      {"a.b.c", "a.b.c"},
      {".profile", ".profile"},
      {"readme.txt", "README.TXT"},
      {"nodediff", "NODEDIFF"},
      {"12345678.zip", "12345678.ZIP"},
      {"arc.", "ARC."},
  };
  for (const auto& c : cases) {
    // Both states are set explicitly for each row, because the previous row leaves the setting
    // off.
    node_.settings.KeepLongNameCase = true;
    EXPECT_EQ(Read("K.TIC", std::string("File  ") + c.file + " \r\n").FileName, c.kept);
    node_.settings.KeepLongNameCase = false;
    EXPECT_EQ(Read("K.TIC", std::string("File ") + c.file).FileName, UpperCp866(c.file));
  }
}

TEST_F(TicketReaderTest, RepeatedKeywordIsLoggedAndTheNewValueKept) {
  // DESC and LDESC are left out: their repeats fill further slots instead of being logged.
  const char* keywords[] = {"AREA", "AREADESC", "FILE",   "CRC",
                            "SIZE", "REPLACES", "ORIGIN", "FROM"};
  std::vector<std::string> expected;
  for (const char* keyword : keywords) {
    Parse(JoinLines({std::string(keyword) + " first", std::string(keyword) + " second"}));
    expected.push_back(std::string("!!! Error - Dublicate identifier \"") + keyword + "\"");
  }
  EXPECT_EQ(node_.LogLines(), expected);
}

TEST_F(TicketReaderTest, RepeatRulesFollowTheFieldNotTheLine) {
  // The second keyword is in lower case and still counts as a repeat; the log names it as "FILE".
  Ticket ticket = Parse(JoinLines({"FILE a.zip", "file b.zip"}));
  EXPECT_EQ(ticket.FileName, "B.ZIP");
  // An empty first value does not count; an empty later value is stored.
  ticket = Parse(JoinLines({"AREA ", "AREA NEWS"}));
  EXPECT_EQ(ticket.Area, "NEWS");
  // The first value is not empty, so the second line is logged as a repeat, and its empty value
  // still replaces "1234".
  ticket = Parse(JoinLines({"CRC 1234", "CRC "}));
  EXPECT_EQ(ticket.Crc, "");
  EXPECT_THAT(node_.LogLines(), ElementsAre("!!! Error - Dublicate identifier \"FILE\"",
                                            "!!! Error - Dublicate identifier \"CRC\""));
}

TEST_F(TicketReaderTest, DescriptionsFillDescThenTheLongSlots) {
  // The empty DESC leaves Desc unfilled, so "main" goes there and the next DESC, "two", moves on
  // to a long slot. An empty LDESC does take a slot, which makes four: one, two, "" and three.
  Ticket ticket =
      Parse(JoinLines({"LDESC one", "DESC ", "DESC main", "DESC two", "LDESC ", "LDESC three"}));
  EXPECT_EQ(ticket.Desc, "main");
  ASSERT_EQ(ticket.LDescCount, 4u);
  EXPECT_EQ(ticket.LDesc[0], "one");
  EXPECT_EQ(ticket.LDesc[1], "two");
  EXPECT_EQ(ticket.LDesc[2], "");
  EXPECT_EQ(ticket.LDesc[3], "three");
  EXPECT_THAT(node_.LogLines(), IsEmpty());
}

TEST_F(TicketReaderTest, DescriptionLinesBeyondTheLastSlotAreDropped) {
  std::string text = "DESC main\r\n";
  // Desc is already filled, so DESC and LDESC lines both go to the long slots and line i lands in
  // slot i - 1. That is why LDesc[99] holds "100". The FILE line after them shows that reading
  // goes on once the slots are full.
  for (int i = 1; i <= 150; ++i) text += (i % 2 ? "LDESC " : "DESC ") + std::to_string(i) + "\r\n";
  text += "FILE after.zip\r\n";
  const Ticket ticket = Parse(text);
  EXPECT_EQ(ticket.LDescCount, kMaxLDesc);
  EXPECT_EQ(ticket.LDesc[99], "100");
  EXPECT_EQ(ticket.FileName, "AFTER.ZIP");
  EXPECT_THAT(node_.LogLines(), IsEmpty());
}

TEST_F(TicketReaderTest, SplitsThePathAndLogsTheLoadingLine) {
  // With two dots in the name, only the last one starts the extension: TicketExt is ".old" and
  // ".tic" stays in TicketName.
  const Ticket ticket = Read("longticketname.tic.old", JoinLines({"AREA NEWS"}));
  EXPECT_EQ(ticket.TicketPath, node_.in() + "longticketname.tic.old");
  EXPECT_EQ(ticket.TicketDir, node_.in());
  EXPECT_EQ(ticket.TicketName, "longticketname.tic");
  EXPECT_EQ(ticket.TicketExt, ".old");
  EXPECT_EQ(ticket.Area, "NEWS");
  EXPECT_FALSE(ticket.ErrorFlag);
  EXPECT_THAT(node_.LogLines(), ElementsAre("Loading longticketname.tic.old:"));
}

TEST_F(TicketReaderTest, MissingTicketReadsAsOneWithoutLines) {
  Ticket ticket;
  // Old values are planted so that the checks below prove ReadTicket resets the ticket even when
  // there is no file to read.
  ticket.Area = "OLD";
  ticket.ErrorFlag = true;
  ReadTicket(node_.run, node_.in() + "GONE.TIC", ticket);
  EXPECT_EQ(ticket.Area, "");
  EXPECT_FALSE(ticket.ErrorFlag);
  EXPECT_THAT(node_.LogLines(), ElementsAre("Loading GONE.TIC:"));
}

TEST_F(TicketReaderTest, EveryLineEndStyleReadsTheSameTicket) {
  const std::vector<std::string> lines = {"Area NEWS",  "File a.zip", "Desc The news ",
                                          "LDesc more", "Crc 1A2B",   "Size 9"};
  const struct {
    const char* label;
    std::vector<std::string> ends;  // taken in turn, line by line
    bool last_line_ended;
  } styles[] = {
      {"CR LF", {"\r\n"}, true},
      {"LF", {"\n"}, true},
      {"LF, no last end", {"\n"}, false},
      {"CR", {"\r"}, true},
      {"mixed", {"\r\n", "\n", "\r", "\n\r"}, true},
  };
  for (const auto& style : styles) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      text += lines[i];
      // Ends are used in rotation, so in the mixed style the fourth line gets "\n\r" and the fifth
      // starts again with "\r\n".
      if (i + 1 < lines.size() || style.last_line_ended) text += style.ends[i % style.ends.size()];
    }
    const Ticket ticket = Read("a.tic", text);
    EXPECT_EQ(ticket.Area, "NEWS") << style.label;
    EXPECT_EQ(ticket.FileName, "A.ZIP") << style.label;
    // DESC keeps trailing spaces, so a stray line end character left in the value would show up
    // here.
    EXPECT_EQ(ticket.Desc, "The news ") << style.label;
    EXPECT_EQ(ticket.LDescCount, 1u) << style.label;
    EXPECT_EQ(ticket.LDesc[0], "more") << style.label;
    EXPECT_EQ(ticket.Crc, "1A2B") << style.label;
    EXPECT_EQ(ticket.Size, "9") << style.label;
    EXPECT_EQ(Parse(text).FileName, "A.ZIP") << style.label;
  }
}

TEST_F(TicketReaderTest, CtrlZEndsTheText) {
  // The literal is split after \x1a because a hex escape takes in every hex digit that follows,
  // and the F of FILE is one.
  const Ticket ticket = Read("c.tic",
                             "AREA NEWS\n\x1a"
                             "FILE A.ZIP\n");
  EXPECT_EQ(ticket.Area, "NEWS");
  EXPECT_EQ(ticket.FileName, "");
}

TEST_F(TicketReaderTest, LongLinesAreCutAt255) {
  // The limit covers the whole line, keyword included: 255 less the five characters of "DESC "
  // leaves 250. The cut-off rest is dropped and not read as a new line, so FILE is still found.
  Ticket ticket = Read("long.tic", "DESC " + std::string(300, 'x') + "\r\nFILE A.ZIP\r\n");
  EXPECT_EQ(ticket.Desc, std::string(250, 'x'));
  EXPECT_EQ(ticket.FileName, "A.ZIP");

  ticket = Read("long_lf.tic", "DESC " + std::string(300, 'x') + "\nFILE A.ZIP\n");
  EXPECT_EQ(ticket.Desc, std::string(250, 'x'));
  EXPECT_EQ(ticket.FileName, "A.ZIP");
}

TEST_F(TicketReaderTest, NulBytesStayInTheirValues) {
  // The explicit length is needed because a plain literal would end at the first NUL. It counts 12
  // + 4 + 10 bytes and so stops right after "A.ZIP", leaving the last line without an end.
  const Ticket ticket =
      Read("nulbytes.tic", std::string("AREA NE\0WS\r\n\0\0\r\nFILE A.ZIP\r\n", 26));
  EXPECT_EQ(ticket.Area, std::string("NE\0WS", 5));
  EXPECT_EQ(ticket.FileName, "A.ZIP");
}

TEST_F(TicketReaderTest, HugeTicketKeepsOnlyWhatFits) {
  // Over 8 MiB of LDESC lines come before FILE, so the name is found only if reading continues far
  // beyond the last slot. The 3 MiB tail is a single line with no end.
  std::string text;
  while (text.size() < 8u << 20) text += "LDESC " + std::string(200, 'd') + "\r\n";
  text += "FILE BIG.ZIP\r\n" + std::string(3u << 20, 'z');
  const Ticket ticket = Read("huge.tic", text);
  EXPECT_EQ(ticket.LDescCount, kMaxLDesc);
  EXPECT_EQ(ticket.FileName, "BIG.ZIP");
}

TEST_F(TicketReaderTest, BinaryGarbageNeverOverflowsAField) {
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(20261220);
  std::string garbage(1u << 20, '\0');
  // About one byte in 40 is forced to a space, on top of those that turn up by chance. The "\rAREA
  // " written in below starts with a line end to put the keyword at the start of a line.
  for (char& ch : garbage) ch = static_cast<char>(random() % 40 == 0 ? ' ' : random() & 0xFF);
  // Keywords sprinkled in, so that fields get values from the noise.
  for (std::size_t at = 0; at + 10 < garbage.size(); at += 997) garbage.replace(at, 6, "\rAREA ");
  const Ticket ticket = Read("garbage.tic", garbage);
  for (const std::string* field :
       {&ticket.Area, &ticket.AreaDesc, &ticket.FileName, &ticket.Desc, &ticket.Crc, &ticket.Size,
        &ticket.Replaces, &ticket.Origin, &ticket.From}) {
    // Only the upper bound is checked, since the values themselves are noise.
    EXPECT_LE(field->size(), kShortStringMax);
  }
  EXPECT_LE(ticket.LDescCount, kMaxLDesc);
}

}  // namespace
