// The text of a ticket we write for one link: the received ticket's own
// lines in their order, with the lines that name sender, receiver, CRC,
// password, route and the nodes that have the file written anew.
#ifndef KORVEN_OUTBOUND_WRITTEN_TICKET_H_
#define KORVEN_OUTBOUND_WRITTEN_TICKET_H_

#include <string>
#include <vector>

struct OutgoingTicket {
  // The received ticket's lines as read, without their line ends.
  std::vector<std::string> Lines;
  std::string From;                 // our address towards the link
  std::string To;                   // the link's address
  std::string Crc;                  // 8 hex digits
  std::string Password;             // the link's own; none written when empty
  std::string OurPath;              // our Path line's value, after the incoming ones
  std::vector<std::string> Seenby;  // one address a line
};

// The ticket's text, CR LF after every line. Every line of Lines is kept
// but those of From, To, Crc, Pw, Path and Seenby (written after them: the
// incoming Path lines first, in their order) and those the reader would
// not take: a line without a value after its keyword, unless an earlier
// line gave that keyword (the blank value then counts). Desc and LDesc
// lines are kept blank, since each fills a place in the description.
std::string WriteTicketText(const OutgoingTicket& ticket);

// The keyword of a ticket line, upper-cased, as the reader finds it: the
// word before the first space; empty when there is none.
std::string TicketKeyword(const std::string& line);

#endif  // KORVEN_OUTBOUND_WRITTEN_TICKET_H_
