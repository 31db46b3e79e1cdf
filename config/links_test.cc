/*
 * Runs [Links] sections through the control-file reader and ReadLinks, then checks the resulting
 * LinkList together with the lines the log received. The fixture writes each section into a
 * KORVEN.CTL in a temporary directory and fetches its rows. It hands them to ReadLinks and returns
 * the log read back from disk, so a test sees both what was accepted and what was reported.
 * Password comparison is also tested alone, on a Link filled by hand.
 */
#include "config/links.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/test_hosts.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using Strings = std::vector<std::string>;

// Members are built in declaration order, and log_ is given host_, so host_ has to stay declared
// above it. dir_ comes first and is therefore destroyed last, after the log that writes into it.
class ReadLinksTest : public ::testing::Test {
 protected:
  ReadLinksTest() {
    log_.SetLogDirectory(dir_.path());
    log_.Open();
  }

  // Reads [Links] from a control file that holds text after a [Misc]
  // section; the lines the log got.
  Strings Read(const std::string& text) {
    WriteFileBytes(dir_ / "KORVEN.CTL", "[Misc]\r\nSaveTICs OFF\r\n" + text);
    ControlFile control(host_, dir_ / "KORVEN.CTL");
    std::vector<ControlEntry> rows;
    control.FindSectionRows("Links", rows);
    // When the section is not found, ReadLinks is not run and links_ keeps what it held before the
    // call.
    if (control.Status == kCtlOk) ReadLinks(rows, "KORVEN.CTL", log_, links_);
    // This is the whole log file, not just what this call added.
    return CrLfLines(ReadFileBytes(dir_ / "KORVEN.LOG"));
  }
  FtnAddress Address(std::size_t i) const { return links_.Links.at(i).Address; }

  TempDir dir_;
  HostDos host_;
  SessionLog log_{host_};
  LinkList links_;
};

TEST_F(ReadLinksTest, RowsGiveLinksInOrderWithTheirReplaceRight) {
  const Strings log = Read(
      "[Links]\r\n"
      "; address, password, R for replaces\r\n"
      "2:5020/10   Secret      ; the uplink\r\n"
      "2:5020/20 pw2 R\r\n"
      "2:5020/30 pw3   r\r\n"
      "1:2/3.4@fidonet x\r\n");
  EXPECT_THAT(log, IsEmpty());
  EXPECT_TRUE(links_.Active);
  ASSERT_EQ(links_.Links.size(), 4u);
  EXPECT_EQ(Address(0), (FtnAddress{2, 5020, 10, 0}));
  EXPECT_EQ(Address(3), (FtnAddress{1, 2, 3, 4}));
  EXPECT_FALSE(links_.Links[0].MayReplace);
  EXPECT_TRUE(links_.Links[1].MayReplace);
  EXPECT_TRUE(links_.Links[2].MayReplace);
  EXPECT_FALSE(links_.Links[3].MayReplace);
  EXPECT_TRUE(PasswordMatches(links_.Links[0], "SECRET"));
  // Six is the length of "Secret" alone: neither the spaces after it nor the comment behind the
  // semicolon belong to the password.
  EXPECT_EQ(links_.Links[0].PasswordLength, 6u);
}

// The words after the password come in any order and letter case; a row
// with a flavour misspelt or given twice is no link.
TEST_F(ReadLinksTest, FlavourAndPausedFollowThePassword) {
  const Strings log = Read(
      "[Links]\r\n"
      "1:1/1 PwOne\r\n"
      "1:1/2 pw Crash\r\n"
      "1:1/3 pw paused HOLD r\r\n"
      "1:1/4 pw Direct Paused\r\n"
      "1:1/5 pw immediate\r\n"
      "1:1/6 pw Normal\r\n"
      "1:1/7 pw Crahs\r\n"
      "1:1/8 pw Crash Hold\r\n"
      "1:1/9 pw Paused Paused\r\n");
  // Nine rows less the last three. The check is fatal because the loop below indexes six links.
  ASSERT_EQ(links_.Links.size(), 6u);
  const Flavour flavours[] = {Flavour::kNormal, Flavour::kCrash,     Flavour::kHold,
                              Flavour::kDirect, Flavour::kImmediate, Flavour::kNormal};
  const bool paused[] = {false, false, true, true, false, false};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(links_.Links[i].LinkFlavour, flavours[i]) << i;
    EXPECT_EQ(links_.Links[i].Paused, paused[i]) << i;
  }
  EXPECT_TRUE(links_.Links[2].MayReplace);
  // The ticket password keeps its letter case, unlike the upper-cased copy used for comparing.
  EXPECT_EQ(links_.Links[0].TicketPassword, "PwOne");
  // Rows 7, 8 and 9 are refused, a repeated Paused as much as a second flavour, and each gives an
  // error line and a line naming its place: 3 x 2 = 6.
  EXPECT_EQ(log.size(), 6u);
  EXPECT_THAT(log[0], HasSubstr("Invalid link in row 7"));
}

TEST_F(ReadLinksTest, SectionWithoutRowsLeavesTheCheckOff) {
  for (const std::string& text :
       {std::string("[Links]\r\n"), std::string("[Links]\r\n; none yet\r\n\r\n"),
        std::string("[Links]\r\n[Processes]\r\n*.ZIP unzip %2\r\n")}) {
    links_ = LinkList{};
    // Set beforehand, so that the check below proves ReadLinks clears the flag instead of leaving
    // it alone.
    links_.Active = true;
    const Strings log = Read(text);
    EXPECT_FALSE(links_.Active) << text;
    EXPECT_THAT(links_.Links, IsEmpty()) << text;
    EXPECT_THAT(log, IsEmpty()) << text;
  }
}

TEST_F(ReadLinksTest, RowsEndAtTheNextSection) {
  const Strings log = Read("[Links]\r\n1:2/3 pw\r\n[Processes]\r\n*.ZIP unzip %2\r\n* echo\r\n");
  // Had reading gone past the [Processes] header, its rows would have been reported as links
  // without a valid address.
  EXPECT_THAT(log, IsEmpty());
  ASSERT_EQ(links_.Links.size(), 1u);
  EXPECT_EQ(Address(0), (FtnAddress{1, 2, 3, 0}));
}

// A bad row may hold a password anywhere (its words swapped, say): it is
// named by its number alone.
TEST_F(ReadLinksTest, BadRowsAreReportedByNumberWithoutTheirText) {
  const Strings log = Read(
      "[Links]\r\n"
      "2:5020/10\r\n"               // no password
      "Hunter2a 2:5020/10\r\n"      // swapped
      "2:5020/10 Hunter2b X\r\n"    // a third word other than R
      "2:5020/10 Hunter2c R R\r\n"  // a fourth word
      "2:5020/10 Hunter2d\tX\r\n"   // a tab separates a third word
      "1:2/3.4.5 Hunter2e\r\n"      // no address
      "1:2/30 Hunter2f\r\n"         // good
      "\x01\xff\x7f garbage\r\n");
  const std::string words =
      "a [Links] row reads ADDRESS PASSWORD, then R, Paused and one of Normal, Crash, Hold, "
      "Direct, Immediate";
  const std::string address = "a [Links] row starts with a node address such as 2:5020/10";
  EXPECT_THAT(log, ElementsAre("!!! Error - CtlFile: [Links List] Invalid link in row 1",
                               ">>> KORVEN.CTL, line 4: " + words,
                               "!!! Error - CtlFile: [Links List] Invalid link in row 2",
                               ">>> KORVEN.CTL, line 5: " + address,
                               "!!! Error - CtlFile: [Links List] Invalid link in row 3",
                               ">>> KORVEN.CTL, line 6: " + words,
                               "!!! Error - CtlFile: [Links List] Invalid link in row 4",
                               ">>> KORVEN.CTL, line 7: " + words,
                               "!!! Error - CtlFile: [Links List] Invalid link in row 5",
                               ">>> KORVEN.CTL, line 8: " + words,
                               "!!! Error - CtlFile: [Links List] Invalid link in row 6",
                               ">>> KORVEN.CTL, line 9: " + address,
                               "!!! Error - CtlFile: [Links List] Invalid link in row 8",
                               ">>> KORVEN.CTL, line 11: " + address));
  EXPECT_THAT(ReadFileBytes(dir_ / "KORVEN.LOG"), Not(HasSubstr("Hunter")));
  ASSERT_EQ(links_.Links.size(), 1u);
  EXPECT_EQ(Address(0), (FtnAddress{1, 2, 30, 0}));
}

// A section written but unreadable keeps the check on: a typing error must
// not open the node to every caller.
TEST_F(ReadLinksTest, OnlyBadRowsKeepTheCheckOnWithNoLink) {
  // With a colon in place of the space the row is a single word. It yields no link but still
  // counts as a row, which is what sets Active.
  Read("[Links]\r\n2:5020/10:secret\r\n");
  EXPECT_TRUE(links_.Active);
  EXPECT_THAT(links_.Links, IsEmpty());
}

TEST_F(ReadLinksTest, RepeatedAddressKeepsTheFirstRow) {
  const Strings log =
      Read("[Links]\r\n1:2/3 first\r\n1:2/3.0 second R\r\n1:2/30 other\r\n1:2/3@fidonet third\r\n");
  // A point of 0 equals no point, and the domain after @ plays no part, so rows 2 and 4 repeat row
  // 1, while 1:2/30 is a different node.
  EXPECT_THAT(log, ElementsAre("!!! Error - CtlFile: [Links List] Duplicate link 1:2/3 in row 2",
                               ">>> KORVEN.CTL, line 5: an earlier row has this address",
                               "!!! Error - CtlFile: [Links List] Duplicate link 1:2/3 in row 4",
                               ">>> KORVEN.CTL, line 7: an earlier row has this address"));
  EXPECT_THAT(ReadFileBytes(dir_ / "KORVEN.LOG"), Not(HasSubstr("SECOND")));
  ASSERT_EQ(links_.Links.size(), 2u);
  EXPECT_TRUE(PasswordMatches(links_.Links[0], "first"));
  // The R of the refused second row is not carried over to the link that was kept.
  EXPECT_FALSE(links_.Links[0].MayReplace);
}

// A hub has more links than the control file's table holds.
TEST_F(ReadLinksTest, AThousandRowsGiveAThousandLinks) {
  std::string text = "[Links]\r\n";
  for (int i = 1; i <= 1000; ++i)
    text += "1:2/" + std::to_string(i) + " pw" + std::to_string(i) + "\r\n";
  const Strings log = Read(text);
  EXPECT_THAT(log, IsEmpty());
  ASSERT_EQ(links_.Links.size(), 1000u);
  EXPECT_EQ(Address(999), (FtnAddress{1, 2, 1000, 0}));
  EXPECT_TRUE(PasswordMatches(links_.Links[99], "PW100"));
}

TEST_F(ReadLinksTest, LongRowsCountByTheirFirst255Characters) {
  const std::string password(400, 'k');
  // "1:2/3 " takes 6 characters, which leaves 255 - 6 = 249 for the password. The first row is cut
  // there, and the last one fits exactly. The 5000-byte line between them stays one row, reported
  // once as row 2, and its tail is not read as further rows.
  const Strings log = Read("[Links]\r\n1:2/3 " + password + " R\r\n" + std::string(5000, '\x9c') +
                           "\r\n1:2/4 " + std::string(249, 'q') + "\r\n");
  EXPECT_THAT(log, ElementsAre("!!! Error - CtlFile: [Links List] Invalid link in row 2",
                               ">>> KORVEN.CTL, line 5: a [Links] row starts with a node address "
                               "such as 2:5020/10"));
  ASSERT_EQ(links_.Links.size(), 2u);
  // The cut takes the R with it.
  EXPECT_FALSE(links_.Links[0].MayReplace);
  EXPECT_TRUE(PasswordMatches(links_.Links[0], std::string(249, 'K')));
  EXPECT_TRUE(PasswordMatches(links_.Links[1], std::string(249, 'q')));
}

TEST(PasswordMatchesTest, EqualWithoutRegardToLetterCaseOnly) {
  Link link;
  // "Secret" with a small Cyrillic "pe" (AFh, folds to 8Fh).
  const std::string password = "Secret\xAF";
  // The password is stored folded, as ReadLinks leaves it; the bytes after it stay zero from the
  // array's initializer.
  for (std::size_t i = 0; i < password.size(); ++i)
    link.Password[i] = UpperCp866(static_cast<unsigned char>(password[i]));
  link.PasswordLength = password.size();
  // The stored length is 7. The case of 8 bytes ending in a zero agrees with the padding byte for
  // byte, so only the length tells it apart. Others differ in the first letter or the sixth, stop
  // one byte short, or, at 300 characters, exceed the password's room.
  struct Case {
    std::string given;
    bool matches;
  } cases[] = {
      {"Secret\xAF", true},
      {"SECRET\x8F", true},
      {"secret\xAF", true},
      {"", false},
      {"Secret", false},
      {"Secret\xAFx", false},
      {std::string("Secret\xAF\0", 8), false},
      {"Secreu\xAF", false},
      {"Xecret\xAF", false},
      {std::string(255, 'S'), false},
      {std::string(300, 'S'), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PasswordMatches(link, c.given), c.matches) << "'" << c.given << "'";
}

}  // namespace
