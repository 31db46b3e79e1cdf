/*
 * Measures how long a ticket has waited for its file and, once FileWaitHours is reached, renames
 * it to .TI! and ends its story as an error.
 */
#include "driver/file_wait.h"

#include "dos/text.h"
#include "ticket/ticket.h"
#include "ticket/ticket_reader.h"
#include "ticket/ticket_story.h"

namespace {

// Days since 1970-01-01 of a date of the Gregorian calendar.
std::int64_t DaysFromCivil(int year, int month, int day) {
  // Years are counted from March, which puts the leap day last. 1970-01-01 becomes year 1969, day
  // 306: era 4, day 135080 of it, and 584388 + 135080 - 719468 = 0.
  const std::int64_t y = month <= 2 ? year - 1 : year;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t year_of_era = y - era * 400;
  const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

std::int64_t SecondsOf(const DosDateTime& time) {
  return ((DaysFromCivil(time.year, time.month, time.day) * 24 + time.hour) * 60 + time.minute) *
             60 +
         time.second;
}

}  // namespace

std::int64_t HoursBetween(const DosDateTime& from, const DosDateTime& to) {
  // Whole hours only: 47 hours 59 minutes count as 47.
  return (SecondsOf(to) - SecondsOf(from)) / 3600;
}

bool SetAsideAfterWait(RunContext& run, const std::string& ticket_path,
                       const DosDateTime& arrived) {
  const int hours = run.settings.FileWaitHours;
  if (hours <= 0 || HoursBetween(arrived, run.dos.Now()) < hours) return false;
  TicketStory story(run);
  Ticket ticket;
  SetTicketPath(ticket, ticket_path);
  const std::string saved_name = ticket.TicketName + ".TI!";
  if (run.dos.ReplaceFile(ticket_path, ticket.TicketDir + saved_name) != kDosOk) {
    run.log.LogError("Cannot erase or rename " + ticket.TicketName + ticket.TicketExt + " !");
    return true;
  }
  // Read from the new name, as the rename has already taken the old one away.
  ticket.FileName = ReadTicketFileName(run.dos, ticket.TicketDir + saved_name);
  run.log.LogError("File " + ticket.FileName + " has not come within " + IntToText(hours) +
                   " hours, " + ticket.TicketName + ticket.TicketExt + " set aside as " +
                   saved_name + " !");
  // Must be set before Ends, which is given the ticket.
  ticket.ErrorFlag = true;
  story.Ends(ticket);
  return true;
}
