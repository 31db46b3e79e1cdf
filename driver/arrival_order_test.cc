// The order a run takes its tickets in, and the end of a wait for a file.
#include "driver/arrival_order.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>

#include "dos/calendar.h"
#include "driver/file_wait.h"
#include "driver/run.h"
#include "driver/testing_run.h"
#include "testing/test_hosts.h"
#include "testing/test_node.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Sets path's modification time to a local time.
void SetModified(const std::string& path, DosDateTime local) {
  std::tm fields{};
  // std::tm counts years from 1900 and months from 0, so December 2026 becomes 126 and 11.
  fields.tm_year = local.year - 1900;
  fields.tm_mon = local.month - 1;
  fields.tm_mday = local.day;
  fields.tm_hour = local.hour;
  fields.tm_min = local.minute;
  fields.tm_sec = local.second;
  // A negative value lets mktime find out whether summer time applied at that local time.
  fields.tm_isdst = -1;
  const auto system = std::chrono::system_clock::from_time_t(std::mktime(&fields));
  // The file clock may have another epoch than the system clock, so the time is converted before
  // it is set.
  std::filesystem::last_write_time(path, std::chrono::file_clock::from_sys(system));
}

// Borrows whole days until the hour is no longer negative: 12:00 less 30 hours gives -18, then 6
// on the day before. With 1000 hours the day falls below 1, which mktime in SetModified carries
// back into earlier months.
DosDateTime HoursBefore(DosDateTime time, int hours) {
  time.hour -= hours;
  while (time.hour < 0) {
    time.hour += 24;
    --time.day;  // the test times stay inside one month
  }
  return time;
}

// A session node that can also receive numbered nodediffs, each with a ticket whose mask covers
// all the others.
struct HandledNode : SessionNode {
  void AddNodediff(const std::string& ticket, int number, DosDateTime arrived) {
    const std::string file = "NODEDIFF.A0" + std::to_string(number);
    const std::string bytes = "diff " + std::to_string(number);
    AddFile(file, bytes);
    AddTicket(ticket,
              {"Area NODEDIFF", "Origin 2:5020/1", "From 2:5020/1", "File " + file,
               "Replaces NODEDIFF.A*", "Desc Nodelist difference", "Crc " + TicketCrc(bytes)});
    // Has to follow AddTicket, because writing the ticket sets its modification time anew.
    SetModified(in() + ticket, arrived);
  }
};

// Each ticket's Replaces mask matches the nodediffs stored before it, so only the file of the last
// ticket handled remains. Taken by name, the first round would end with ZZ.TIC and keep
// NODEDIFF.A01; taken by arrival, it ends with C5.TIC and keeps NODEDIFF.A06.
TEST(ArrivalOrderTest, NodediffsOfOneSessionKeepTheNewest) {
  // Ticket names that sort, and hash, in another order than they arrived.
  const char* tickets[] = {"ZZ.TIC", "B7.TIC", "Q1.TIC", "A9.TIC", "M3.TIC", "C5.TIC"};
  for (bool same_second : {false, true}) {
    HandledNode node;
    node.settings.ReplacesAllowed = true;
    for (int number = 1; number <= 6; ++number) {
      DosDateTime arrived = HoursBefore(kTestTime, 1);
      // Seconds 1 to 6 follow the file numbers; without this line all six tickets share one time,
      // and N1 to N6 decide by name.
      if (!same_second) arrived.second = number;
      // Within one second the name decides: A01's ticket sorts first.
      const std::string name =
          same_second ? "N" + std::to_string(number) + ".TIC" : std::string(tickets[number - 1]);
      node.AddNodediff(name, number, arrived);
    }
    EXPECT_EQ(HandleInbounds(node), RunOutcome::kDone);
    std::vector<std::string> kept;
    // Other files in the area, such as its lists, are left out of the comparison.
    for (const std::string& name : ListDir(node.Area("NODEDIFF")))
      if (name.starts_with("NODEDIFF.")) kept.push_back(name);
    EXPECT_THAT(kept, ElementsAre("NODEDIFF.A06")) << same_second;
    EXPECT_TRUE(ListDir(node.in()).empty());
  }
}

// C is five hours old, A and B one hour, and D is new, so the expected order C, A, B, D uses both
// the time and the name rule.
TEST(ArrivalOrderTest, ListingGivesOldestFirstThenByNameAndTellsOrdinaryFiles) {
  TestNode node;
  // On the host's own clock, so that the directory made now comes last.
  const auto now = std::chrono::system_clock::now();
  const std::time_t old = std::chrono::system_clock::to_time_t(now - std::chrono::hours(5));
  const std::tm old_local = *std::localtime(&old);
  for (const char* name : {"C.TIC", "A.TIC", "B.TIC"}) node.AddFile(name, "x");
  const auto file_now = std::chrono::file_clock::from_sys(now);
  std::filesystem::last_write_time(node.in() + "C.TIC", file_now - std::chrono::hours(5));
  std::filesystem::last_write_time(node.in() + "A.TIC", file_now - std::chrono::hours(1));
  // Built from the same file_now as A.TIC, so the two times are equal to the last tick and only
  // the names can order them.
  std::filesystem::last_write_time(node.in() + "B.TIC", file_now - std::chrono::hours(1));
  // A directory of the name is listed too, told from an ordinary file (made
  // now, it comes last).
  std::filesystem::create_directory(node.in() + "D.TIC");
  // Does not match *.TIC, so the list must hold four entries and not five.
  node.AddFile("OTHER.TI!", "x");
  HostDos host;
  const std::deque<ArrivedTicket> tickets = TicketsInArrivalOrder(host, node.in());
  ASSERT_EQ(tickets.size(), 4u);
  EXPECT_EQ(tickets[0].name, "C.TIC");
  EXPECT_TRUE(tickets[0].ordinary_file);
  // Compared with localtime of the same instant, which shows that modified is local time and not
  // UTC.
  EXPECT_EQ(tickets[0].modified.hour, old_local.tm_hour);
  EXPECT_EQ(tickets[0].modified.day, old_local.tm_mday);
  EXPECT_EQ(tickets[1].name, "A.TIC");
  EXPECT_EQ(tickets[2].name, "B.TIC");
  EXPECT_EQ(tickets[3].name, "D.TIC");
  EXPECT_FALSE(tickets[3].ordinary_file);
  EXPECT_TRUE(TicketsInArrivalOrder(host, node.root() + "missing/").empty());
}

// Whole hours only: one second short of a day gives 23. The 2024 case crosses 29 February, hence
// 48 and not 24, and an end before the start gives a negative count.
TEST(FileWaitTest, HoursBetweenCrossesDaysMonthsAndYears) {
  EXPECT_EQ(HoursBetween({2026, 12, 31, 23, 0, 0}, {2027, 1, 1, 1, 0, 0}), 2);
  EXPECT_EQ(HoursBetween({2024, 2, 28, 12, 0, 0}, {2024, 3, 1, 12, 0, 0}), 48);
  EXPECT_EQ(HoursBetween({2026, 12, 20, 12, 0, 1}, {2026, 12, 21, 12, 0, 0}), 23);
  EXPECT_EQ(HoursBetween({2026, 12, 20, 12, 0, 0}, {2026, 12, 20, 11, 0, 0}), -1);
}

struct WaitCase {
  // 0 turns the limit off, so even a ticket 1000 hours old stays.
  int wait_hours;
  int age_hours;
  bool set_aside;
};

// The limit is inclusive: with 72 hours allowed, an age of 71 leaves the ticket in place and 72
// sets it aside. The missing file is logged as an error in both outcomes; the second message and
// the new name come only once the wait is over.
TEST(FileWaitTest, ATicketWaitsForItsFileUntilTheHoursHavePassed) {
  const WaitCase cases[] = {
      {0, 1000, false},  // off: it waits for ever, as ever
      {72, 71, false},
      {72, 72, true},
      {1, 5, true},
  };
  for (const WaitCase& c : cases) {
    HandledNode node;
    node.settings.FileWaitHours = c.wait_hours;
    node.AddTicket("LATE.TIC", {"Area SOFT", "Origin 2:5020/1", "From 2:5020/1", "File NEVER.ZIP",
                                "Desc Never comes"});
    // Ages are counted back from kTestTime, not from the host's clock, so the cases at the limit
    // do not depend on when the test runs.
    SetModified(node.in() + "LATE.TIC", HoursBefore(kTestTime, c.age_hours));
    EXPECT_EQ(HandleInbounds(node), RunOutcome::kDone);
    const std::vector<std::string> lines = node.LogLines();
    EXPECT_THAT(lines,
                Contains("!!! Error - Cannot find file NEVER.ZIP, that described in TIC file."));
    if (c.set_aside) {
      EXPECT_THAT(ListDir(node.in()), ElementsAre("LATE.TI!"));
      EXPECT_THAT(lines, Contains("!!! Error - File NEVER.ZIP has not come within " +
                                  std::to_string(c.wait_hours) +
                                  " hours, LATE.TIC set aside as LATE.TI! !"));
    } else {
      EXPECT_THAT(ListDir(node.in()), ElementsAre("LATE.TIC")) << c.age_hours;
    }
  }
}

// At 30 hours against a limit of 24 the ticket is set aside under a name already taken. One file
// must remain, holding the new ticket's text and not "older".
TEST(FileWaitTest, AnOlderSavedCopyIsReplaced) {
  HandledNode node;
  node.settings.FileWaitHours = 24;
  node.AddFile("LATE.TI!", "older");
  node.AddTicket("LATE.TIC", {"Area SOFT", "File NEVER.ZIP"});
  SetModified(node.in() + "LATE.TIC", HoursBefore(kTestTime, 30));
  HandleInbounds(node);
  EXPECT_THAT(ListDir(node.in()), ElementsAre("LATE.TI!"));
  EXPECT_THAT(ReadFileBytes(node.in() + "LATE.TI!"), HasSubstr("NEVER.ZIP"));
}

}  // namespace
