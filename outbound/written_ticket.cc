/*
 * Builds the ticket in one pass over the received lines: kept lines go straight into the text,
 * while Path lines are set aside until From, To and Crc are written, so that our own Path comes
 * last.
 */
#include "outbound/written_ticket.h"

#include <set>

#include "dos/text.h"

namespace {

bool IsRewritten(const std::string& keyword) {
  return keyword == "FROM" || keyword == "TO" || keyword == "CRC" || keyword == "PW" ||
         keyword == "PATH" || keyword == "SEENBY";
}

}  // namespace

std::string TicketKeyword(const std::string& line) {
  std::string rest = line;
  return UpperCp866(TakeFirstWord(rest));
}

std::string WriteTicketText(const OutgoingTicket& ticket) {
  std::string text;
  std::string paths;
  std::set<std::string> given;
  for (const std::string& line : ticket.Lines) {
    const std::string keyword = TicketKeyword(line);
    // This also guards the substr below, which needs a character after the keyword.
    if (keyword.empty()) continue;
    // Must come before the next test, which drops Path lines.
    if (keyword == "PATH") paths += line + "\r\n";
    if (IsRewritten(keyword)) continue;
    const bool blank = Trim(std::string_view(line).substr(keyword.size() + 1)).empty();
    const bool fills_a_place = keyword == "DESC" || keyword == "LDESC";
    // A blank "Areadesc " is dropped at first but kept once "Areadesc later" has gone before it.
    if (blank && !fills_a_place && given.count(keyword) == 0) continue;
    given.insert(keyword);
    text += line + "\r\n";
  }
  text += "From " + ticket.From + "\r\n";
  text += "To " + ticket.To + "\r\n";
  text += "Crc " + ticket.Crc + "\r\n";
  text += paths;
  text += "Path " + ticket.OurPath + "\r\n";
  for (const std::string& address : ticket.Seenby) text += "Seenby " + address + "\r\n";
  if (!ticket.Password.empty()) text += "Pw " + ticket.Password + "\r\n";
  return text;
}
