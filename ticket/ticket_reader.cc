#include "ticket/ticket_reader.h"

#include <string_view>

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
  std::string Ticket::*field;  // null for the description keywords
  Storing storing;
};

constexpr KeywordRule kTicketKeywords[] = {
    {"AREA", &Ticket::Area, Storing::kUpperTrimmed},
    {"AREADESC", &Ticket::AreaDesc, Storing::kTrimmed},
    // Upper-cased once the whole ticket is read, unless it keeps its case.
    {"FILE", &Ticket::FileName, Storing::kTrimmed},
    {"DESC", nullptr, Storing::kDescription},
    {"LDESC", nullptr, Storing::kLongDescription},
    {"CRC", &Ticket::Crc, Storing::kUpperTrimmed},
    {"SIZE", &Ticket::Size, Storing::kUnchanged},
    {"REPLACES", &Ticket::Replaces, Storing::kUpperTrimmed},
    {"ORIGIN", &Ticket::Origin, Storing::kUpperTrimmed},
    {"FROM", &Ticket::From, Storing::kUpperTrimmed},
    {"PW", &Ticket::Pw, Storing::kTrimmed},
};

// Description lines beyond the last slot are dropped without a message.
void AddLongDescription(Ticket& ticket, std::string_view value) {
  if (ticket.LDescCount >= kMaxLDesc) return;
  ticket.LDesc[ticket.LDescCount] = value;
  ++ticket.LDescCount;
}

void StoreValue(SessionLog& log, const KeywordRule& rule, std::string_view value, Ticket& ticket) {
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
  std::string& field = ticket.*rule.field;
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

// Hatchers on Unix hosts end a ticket's lines with LF alone; CR LF and CR
// alone end them as ever. Only the first 255 characters of a line count.
constexpr LineRules kTicketLines{kShortStringMax, true};

// True when word, upper-cased, is keyword.
bool IsKeyword(std::string_view word, std::string_view keyword) {
  if (word.size() != keyword.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (static_cast<char>(UpperCp866(static_cast<unsigned char>(word[i]))) != keyword[i])
      return false;
  return true;
}

// Stores the value of one ticket line by its keyword, the word before the
// line's first space; a repeated keyword is logged before its new value
// replaces the old. Unknown lines, and lines without such a word, are
// ignored.
void StoreTicketLine(SessionLog& log, std::string_view line, Ticket& ticket, bool read_password) {
  const std::size_t space = line.find(' ');
  if (space == 0 || space == std::string_view::npos) return;
  const std::string_view keyword = line.substr(0, space);
  for (const KeywordRule& rule : kTicketKeywords) {
    if (rule.field == &Ticket::Pw && !read_password) continue;
    if (IsKeyword(keyword, rule.keyword)) {
      StoreValue(log, rule, line.substr(space + 1), ticket);
      return;
    }
  }
}

// A name of at most eight characters, with at most one dot and at most
// three after it, as DOS names files.
bool IsShortName(const std::string& name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string::npos) return !name.empty() && name.size() <= 8;
  return dot >= 1 && dot <= 8 && name.size() - dot - 1 <= 3 &&
         name.find('.', dot + 1) == std::string::npos;
}

void SpellFileName(Ticket& ticket, bool keep_long_name_case) {
  if (!keep_long_name_case || IsShortName(ticket.FileName))
    ticket.FileName = UpperCp866(ticket.FileName);
}

}  // namespace

void SetTicketPath(Ticket& ticket, const std::string& ticket_path) {
  ticket.TicketPath = ticket_path;
  const PathParts parts = SplitPath(ticket_path);
  ticket.TicketDir = parts.directory;
  // The name is kept whole, so that two long ticket names never share one
  // saved copy; the extension is what follows the last dot.
  const std::string file_name = ticket_path.substr(parts.directory.size());
  const std::size_t dot = file_name.rfind('.');
  ticket.TicketName = file_name.substr(0, dot);
  ticket.TicketExt = dot == std::string::npos ? std::string() : file_name.substr(dot);
}

std::string ReadTicketFileName(Dos& dos, const std::string& path) {
  std::string file_name;
  DosFile file(dos);
  if (file.Open(path, OpenMode::kRead) != kDosOk) return file_name;
  TextReader reader(file);
  std::string line;
  while (reader.ReadLine(line, kTicketLines)) {
    if (UpperCp866(TakeFirstWord(line)) == "FILE") file_name = UpperCp866(Trim(line));
  }
  return file_name;
}

void StoreTicketText(SessionLog& log, const std::string& text, Ticket& ticket, bool read_password,
                     bool keep_long_name_case, bool keep_lines) {
  for (const std::string& line : SplitTextLines(text, kTicketLines)) {
    if (keep_lines) ticket.Lines.push_back(line);
    StoreTicketLine(log, line, ticket, read_password);
  }
  SpellFileName(ticket, keep_long_name_case);
}

void ReadTicket(RunContext& run, const std::string& ticket_path, Ticket& ticket) {
  DosFile file(run.dos);
  ReadTicket(run, ticket_path, ticket, file);
}

void ReadTicket(RunContext& run, const std::string& ticket_path, Ticket& ticket, DosFile& file) {
  ticket = Ticket();
  SetTicketPath(ticket, ticket_path);
  run.log.LogLine("Loading " + ticket.TicketName + ticket.TicketExt + ":");

  if (!file.IsOpen() && file.OpenRegular(ticket_path, OpenMode::kRead) != kDosOk) return;
  TextReader reader(file);
  std::string line;
  const bool read_password = run.settings.Links.Active;
  const bool keep_lines = run.settings.Hub.Areas.Active();
  while (reader.ReadLine(line, kTicketLines)) {
    if (keep_lines) ticket.Lines.push_back(line);
    StoreTicketLine(run.log, line, ticket, read_password);
  }
  ticket.ReadStatus = reader.status();
  SpellFileName(ticket, run.settings.KeepLongNameCase);
}
