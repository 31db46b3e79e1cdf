/*
 * Runs single tickets through ProcessTicket on a throwaway node and checks whether the sender's
 * address and password decide their fate. The shared section text goes through the real control
 * file reader into the node's settings, so parsing and checking are tested together. A case then
 * writes a ticket, usually with its archive, and compares the log, the inbound directory and the
 * fileecho tree with what it expects. Links must be read before the ticket is processed, because
 * the check consults the settings at that moment. The last test calls the ticket reader directly,
 * without any links.
 */
#include "ticket/link_check.h"

#include <string>
#include <vector>

#include "config/control_file.h"
#include "config/links.h"
#include "driver/process_ticket.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/test_node.h"
#include "ticket/ticket_reader.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using Strings = std::vector<std::string>;

// One [Links] section for every case.
constexpr char kLinksSection[] =
    "[Links]\r\n"
    "1:2/3        Xyzzy\r\n"
    "1:2/30       Plugh\r\n"
    "2:5020/10.1  Frotz  R\r\n";

// Goes through a control file on disk instead of filling the list by hand, so the cases depend on
// the same parsing as a run.
void ReadLinksFrom(SessionNode& node, const std::string& section) {
  WriteFileBytes(node.root() + "KORVEN.CTL", section);
  ControlFile control(node.host, node.root() + "KORVEN.CTL");
  control.FindSection("Links");
  // Emptied before the status is looked at, so a section that cannot be found leaves no links at
  // all rather than rows from before.
  node.settings.Links = LinkList{};
  if (control.Status == kCtlOk)
    ReadLinks(*control.Entries(), "KORVEN.CTL", node.log, node.settings.Links);
}

// Every password of the section and of the cases, in any letter case.
void ExpectNoPassword(const SessionNode& node, const std::string& label) {
  const std::string log = UpperCp866(ReadFileBytes(node.root() + "KORVEN.LOG"));
  // XYZZ is the common start of Xyzzy, Xyzzy1 and the cut Xyzz, so one search finds the right
  // password and both near misses.
  for (const char* secret : {"XYZZ", "PLUGH", "FROTZ"})
    EXPECT_THAT(log, Not(HasSubstr(secret))) << label;
}

// One sender and password pair with its outcome. An empty from or pw leaves the whole line out of
// the ticket, which differs from a line without a value such as "Pw".
struct TrustCase {
  const char* label;
  std::string from;   // the FROM line, or empty for none
  std::string pw;     // the PW line, or empty for none
  std::string error;  // the one error line; empty when the ticket is stored
};

TEST(LinkCheckTest, TicketIsStoredOnlyFromAListedLinkWithItsPassword) {
  // The accepted rows come first, then the refused ones. Addresses must match as a whole: 1:2/3 is
  // listed, yet 1:2/300, 1:2/3.1 and "1:2/3,BBS" are unknown, while a domain, a point 0 or text
  // after a space does not matter.
  const TrustCase cases[] = {
      {"right link and password", "From 1:2/3", "Pw Xyzzy", ""},
      {"password in other letter case", "From 1:2/3", "pw xYZZY", ""},
      {"password with spaces around", "From 1:2/3", "Pw   Xyzzy  ", ""},
      {"FROM with a domain", "From 1:2/3@fidonet", "Pw Xyzzy", ""},
      {"FROM with point 0 and a domain", "From 1:2/3.0@FidoNet", "Pw Xyzzy", ""},
      {"FROM with the system's name after it", "From 1:2/3 Zork BBS", "Pw Xyzzy", ""},
      {"a listed point", "From 2:5020/10.1", "Pw frotz", ""},
      {"a link whose address extends another's", "From 1:2/30", "Pw Plugh", ""},
      {"wrong password", "From 1:2/3", "Pw Xyzzy1",
       "!!! Error - Wrong password in TIC file from link 1:2/3 !"},
      {"another link's password", "From 1:2/30", "Pw Xyzzy",
       "!!! Error - Wrong password in TIC file from link 1:2/30 !"},
      {"password cut short", "From 1:2/3", "Pw Xyzz",
       "!!! Error - Wrong password in TIC file from link 1:2/3 !"},
      {"missing password", "From 1:2/3", "",
       "!!! Error - No password in TIC file from link 1:2/3 !"},
      {"empty password", "From 1:2/3", "Pw ",
       "!!! Error - No password in TIC file from link 1:2/3 !"},
      {"PW without a value", "From 1:2/3", "Pw",
       "!!! Error - No password in TIC file from link 1:2/3 !"},
      {"unknown address", "From 1:2/4", "Pw Xyzzy",
       "!!! Error - TIC file comes from unknown link \"1:2/4\" !"},
      {"shares a prefix with 1:2/3", "From 1:2/300", "Pw Xyzzy",
       "!!! Error - TIC file comes from unknown link \"1:2/300\" !"},
      {"a point of a listed node", "From 1:2/3.1", "Pw Xyzzy",
       "!!! Error - TIC file comes from unknown link \"1:2/3.1\" !"},
      {"the node of a listed point", "From 2:5020/10", "Pw Frotz",
       "!!! Error - TIC file comes from unknown link \"2:5020/10\" !"},
      {"address glued to text", "From 1:2/3,BBS", "Pw Xyzzy",
       "!!! Error - TIC file comes from unknown link \"1:2/3,BBS\" !"},
      {"no FROM", "", "Pw Xyzzy", "!!! Error - TIC file comes from unknown link \"\" !"},
  };
  for (const TrustCase& c : cases) {
    // A new node for each row, so no log line, stored file or marker of one case can satisfy the
    // next.
    SessionNode node;
    ReadLinksFrom(node, kLinksSection);
    // The command matches any file and leaves a marker behind, which shows later whether a refused
    // ticket still got as far as running it.
    node.settings.Processes[0] = ProcessEntry{"*.*", TouchHook(node.root() + "marker")};
    // CBF43926 is the CRC-32 of the bytes "123456789" written below, so a refusal cannot come from
    // a damaged file.
    Strings lines = {"Area NEWS", "Origin 1:2/3", "File arc.zip", "Desc An archive",
                     "Crc CBF43926"};
    if (!c.from.empty()) lines.push_back(c.from);
    if (!c.pw.empty()) lines.push_back(c.pw);
    const std::string path = node.AddFile("news0001.tic", JoinLines(lines));
    WriteFileBytes(node.in() + "arc.zip", "123456789");
    ProcessTicket(node.run, path);

    Strings expected = {"Loading news0001.tic:", ">>> File was hatched by 1:2/3."};
    // A ticket without FROM gets its own warning and then the unknown link error with an empty
    // address, so two error lines are expected here.
    if (c.from.empty()) {
      expected.push_back("!!! Error - Warning ! \"FROM\" field is NOT filled. ");
    } else {
      // Skips the five characters of "From ", so "From 1:2/3 Zork BBS" is expected as "1:2/3 ZORK
      // BBS": the log shows the line's full value in capitals, not just the address that was
      // matched.
      expected.push_back(">>> File comes from " + UpperCp866(c.from.substr(5)) + ".");
    }
    if (c.error.empty()) {
      expected.insert(expected.end(), {">>> Creating new fileecho: NEWS",
                                       ">>> Moving file ARC.ZIP to fileecho NEWS."});
      EXPECT_THAT(ListDir(node.in()), IsEmpty()) << c.label;
      EXPECT_TRUE(PathExists(node.files() + "NEWS/ARC.ZIP")) << c.label;
      EXPECT_TRUE(PathExists(node.root() + "marker")) << c.label;
    } else {
      // A refused ticket is renamed to news0001.TI! while its archive stays in the inbound
      // directory under its own name, and neither an area nor the marker may appear.
      expected.insert(expected.end(),
                      {c.error, ">>> Errors have been found - autosaving news0001.tic."});
      EXPECT_THAT(ListDir(node.in()), ElementsAre("arc.zip", "news0001.TI!")) << c.label;
      EXPECT_THAT(ListDir(node.files()), IsEmpty()) << c.label;
      EXPECT_FALSE(PathExists(node.root() + "marker")) << c.label;
    }
    Strings log = node.LogLines();
    // The command's lines come last for a stored ticket.
    if (c.error.empty() && log.size() > expected.size()) log.resize(expected.size());
    EXPECT_EQ(log, expected) << c.label;
    ExpectNoPassword(node, c.label);
  }
}

// Without rows the ticket's PW is not even looked at, and the lines are
// those of a node that never heard of links.
TEST(LinkCheckTest, NoOrEmptySectionTrustsEveryTicket) {
  for (const std::string& section : {std::string(""), std::string("[Links]\r\n; to come\r\n"),
                                     std::string("[Links]\r\n[Misc]\r\n")}) {
    SessionNode node;
    ReadLinksFrom(node, section);
    const std::string path =
        node.AddFile("news0001.tic", JoinLines({"Area NEWS", "Origin 1:2/3", "From 9:9/9",
                                                "File arc.zip", "Pw Wrong", "Pw Twice"}));
    WriteFileBytes(node.in() + "arc.zip", "123456789");
    ProcessTicket(node.run, path);
    // ElementsAre admits no further line, so the repeated PW must go unreported too, although a
    // second PW counts as an error when links are checked.
    EXPECT_THAT(node.LogLines(),
                ElementsAre("Loading news0001.tic:", ">>> File was hatched by 1:2/3.",
                            ">>> File comes from 9:9/9.", ">>> Creating new fileecho: NEWS",
                            ">>> Moving file ARC.ZIP to fileecho NEWS."))
        << section;
    EXPECT_TRUE(PathExists(node.files() + "NEWS/ARC.ZIP")) << section;
  }
}

// The first ticket has no password and names a file that was never written. The link check has to
// come before the search for the file, or the ticket would wait in the inbound directory instead
// of being set aside.
TEST(LinkCheckTest, ForgedTicketIsSetAsideBeforeItsFileArrives) {
  SessionNode node;
  ReadLinksFrom(node, kLinksSection);
  const std::string path = node.AddFile(
      "news0001.tic", JoinLines({"Area NEWS", "Origin 1:2/3", "From 1:2/3", "File late.zip"}));
  ProcessTicket(node.run, path);
  EXPECT_THAT(ListDir(node.in()), ElementsAre("news0001.TI!"));
  EXPECT_THAT(node.LogLines(), Not(testing::Contains(HasSubstr("Cannot find file"))));

  // A trusted ticket whose file is late still waits for it.
  const std::string good = node.AddFile(
      "news0002.tic",
      JoinLines({"Area NEWS", "Origin 1:2/3", "From 1:2/3", "File late.zip", "Pw Xyzzy"}));
  ProcessTicket(node.run, good);
  EXPECT_THAT(ListDir(node.in()), ElementsAre("news0001.TI!", "news0002.tic"));
  const std::vector<std::string> log = node.LogLines();
  // Stops the test on an empty log, since back() on an empty vector is undefined.
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "!!! Error - Cannot find file LATE.ZIP, that described in TIC file.");
}

// Either the node's switch or the R on a link's row is enough to permit a replacement. Without
// both, the old file stays but the new one is still stored, so the ticket itself is not refused.
TEST(LinkCheckTest, ReplacesFollowTheSwitchOrTheLinksRight) {
  const struct {
    const char* label;
    bool replaces_allowed;
    // Carries its own line ends because it is appended after JoinLines has already built the rest
    // of the ticket.
    std::string from_and_pw;
    bool replaced;
  } cases[] = {
      {"switch off, link without R", false, "From 1:2/3\r\nPw Xyzzy\r\n", false},
      {"switch off, link with R", false, "From 2:5020/10.1\r\nPw Frotz\r\n", true},
      {"switch on, link without R", true, "From 1:2/3\r\nPw Xyzzy\r\n", true},
  };
  for (const auto& c : cases) {
    SessionNode node;
    ReadLinksFrom(node, kLinksSection);
    node.settings.ReplacesAllowed = c.replaces_allowed;
    // The area exists beforehand, so no line about creating it shifts the log, and the refusal is
    // expected at index 4.
    MakeDirs(node.files() + "news");
    WriteFileBytes(node.files() + "news/arc.old", "old");
    WriteFileBytes(node.files() + "news/FILES.BBS", "ARC.OLD Old one\r\n");
    // The pattern arc.* fits the arriving arc.zip as well as arc.old, so the check for ARC.ZIP
    // also shows that the new file survives its own replacement.
    const std::string path = node.AddFile(
        "a.tic",
        JoinLines({"Area NEWS", "Origin 1:2/3", "File arc.zip", "Replaces arc.*"}) + c.from_and_pw);
    WriteFileBytes(node.in() + "arc.zip", "123456789");
    ProcessTicket(node.run, path);
    EXPECT_EQ(PathExists(node.files() + "news/arc.old"), !c.replaced) << c.label;
    EXPECT_TRUE(PathExists(node.files() + "news/ARC.ZIP")) << c.label;
    const std::vector<std::string> log = node.LogLines();
    // Guards the read of log[4] below.
    ASSERT_GE(log.size(), 5u) << c.label;
    EXPECT_EQ(log[4] == ">>> Replaces are NOT allowed.", !c.replaced) << c.label;
  }
}

// The last argument turns the handling of PW on. With it the later value wins, trimmed of its
// spaces, and the repeat is logged by keyword only; without it Pw stays empty and nothing is
// logged, so both calls together leave one line.
TEST(LinkCheckTest, RepeatedPasswordIsReportedWithoutItsValueWhileLinksAreChecked) {
  SessionNode node;
  Ticket ticket;
  StoreTicketText(node.log, JoinLines({"Pw Xyzzy1", "PW  Xyzzy "}), ticket, true);
  EXPECT_EQ(ticket.Pw, "Xyzzy");
  Ticket ignored;
  StoreTicketText(node.log, JoinLines({"Pw Xyzzy1", "PW  Xyzzy "}), ignored, false);
  EXPECT_EQ(ignored.Pw, "");
  EXPECT_THAT(node.LogLines(), ElementsAre("!!! Error - Dublicate identifier \"PW\""));
}

}  // namespace
