#include "driver/file_wait.h"

#include "dos/calendar.h"
#include "dos/text.h"
#include "record/ticket_story.h"
#include "ticket/ticket.h"
#include "ticket/ticket_reader.h"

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
  ticket.FileName = ReadTicketFileName(run.dos, ticket.TicketDir + saved_name);
  run.log.LogError("File " + ticket.FileName + " has not come within " + IntToText(hours) +
                   " hours, " + ticket.TicketName + ticket.TicketExt + " set aside as " +
                   saved_name + " !");
  ticket.ErrorFlag = true;
  story.Ends(ticket);
  return true;
}
