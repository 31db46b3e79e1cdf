#include "ticket/ticket_reader.h"

#include "dos/dos_file.h"
#include "dos/text.h"
#include "dos/text_file.h"

namespace {

enum class Storing {
  kUpperTrimmed,     // UpperCp866(Trim(value)); a repeat is logged
  kTrimmed,          // Trim(value); a repeat is logged
  kUnchanged,        // value as it follows the separating space; a repeat is logged
  kDescription,      // Desc while it is empty, else the next LDesc slot
  kLongDescription,  // the next LDesc slot
};

struct KeywordRule {
  const char* keyword;
  ShortString Ticket::*field;  // null for the description keywords
  Storing storing;
};

constexpr KeywordRule kTicketKeywords[] = {
    {"AREA", &Ticket::Area, Storing::kUpperTrimmed},
    {"AREADESC", &Ticket::AreaDesc, Storing::kTrimmed},
    {"FILE", &Ticket::FileName, Storing::kUpperTrimmed},
    {"DESC", nullptr, Storing::kDescription},
    {"LDESC", nullptr, Storing::kLongDescription},
    {"CRC", &Ticket::Crc, Storing::kUpperTrimmed},
    {"SIZE", &Ticket::Size, Storing::kUnchanged},
    {"REPLACES", &Ticket::Replaces, Storing::kUpperTrimmed},
    {"ORIGIN", &Ticket::Origin, Storing::kUpperTrimmed},
    {"FROM", &Ticket::From, Storing::kUpperTrimmed},
};

// Description lines beyond the last slot are dropped without a message.
void AddLongDescription(Ticket& ticket, const std::string& value) {
  if (ticket.LDescCount >= kMaxLDesc) return;
  ticket.LDesc[ticket.LDescCount] = value;
  ++ticket.LDescCount;
}

void StoreValue(SessionLog& log, const KeywordRule& rule, const std::string& value,
                Ticket& ticket) {
  switch (rule.storing) {
    case Storing::kDescription:
      if (ticket.Desc.empty()) {
        ticket.Desc = value;
      } else {
        AddLongDescription(ticket, value);
      }
      return;
    case Storing::kLongDescription:
      AddLongDescription(ticket, value);
      return;
    case Storing::kUpperTrimmed:
    case Storing::kTrimmed:
    case Storing::kUnchanged:
      break;
  }
  ShortString& field = ticket.*rule.field;
  if (!field.empty()) {
    // The message's spelling is the one operators' log filters know.
    log.LogError(std::string("Dublicate identifier \"") + rule.keyword + "\"");
  }
  if (rule.storing == Storing::kUpperTrimmed) {
    field = UpperCp866(Trim(value));
  } else if (rule.storing == Storing::kTrimmed) {
    field = Trim(value);
  } else {
    field = value;
  }
}

// Stores the value of one ticket line by its keyword; a repeated keyword is
// logged before its new value replaces the old. Unknown lines are ignored.
void StoreTicketLine(SessionLog& log, std::string line, Ticket& ticket) {
  const ShortString keyword = UpperCp866(TakeFirstWord(line));
  if (keyword.empty()) return;
  for (const KeywordRule& rule : kTicketKeywords) {
    if (keyword == rule.keyword) {
      StoreValue(log, rule, line, ticket);
      return;
    }
  }
}

}  // namespace

void StoreTicketText(SessionLog& log, const std::string& text, Ticket& ticket) {
  for (const std::string& line : SplitTextLines(text)) StoreTicketLine(log, line, ticket);
}

void ReadTicket(RunContext& run, const ShortString& ticket_path, Ticket& ticket) {
  ticket = Ticket();
  ticket.TicketPath = ticket_path;
  const PathParts parts = SplitPath(ticket_path);
  ticket.TicketDir = parts.directory;
  ticket.TicketName = parts.name;
  ticket.TicketExt = parts.extension;
  run.log.LogLine("Loading " + ticket.TicketName + ticket.TicketExt + ":");

  DosFile file(run.dos);
  if (file.OpenRegular(ticket_path, OpenMode::kRead) != kDosOk) return;
  TextReader reader(file);
  std::string line;
  while (reader.ReadLine(line)) StoreTicketLine(run.log, line, ticket);
}
