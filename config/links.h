// The node's links, read from the [Links] section of KORVEN.CTL: the nodes
// whose tickets are trusted, each with the password its tickets carry.
#ifndef KORVEN_CONFIG_LINKS_H_
#define KORVEN_CONFIG_LINKS_H_

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/control_file.h"
#include "config/ftn_address.h"
#include "log/session_log.h"

// Room for a password: a control-file line never holds more than 255.
constexpr std::size_t kPasswordRoom = kShortStringMax + 1;

// How a link's flow file asks the mailer to send: its letter in the flow
// file's extension (f, c, h, d, i).
enum class Flavour { kNormal, kCrash, kHold, kDirect, kImmediate };

// "Normal", "Crash", ... as the control file and --check spell it.
const char* FlavourName(Flavour flavour);

struct Link {
  FtnAddress Address;
  // The password upper-cased, padded with zero bytes to the full room, so a
  // comparison always reads the same number of bytes.
  std::array<unsigned char, kPasswordRoom> Password{};
  std::size_t PasswordLength = 0;
  // The row's third word "R": the link's tickets may replace files even
  // while ReplacesAllowed is off.
  bool MayReplace = false;
  Flavour LinkFlavour = Flavour::kNormal;
  // A paused link gets nothing passed on until the word is taken away.
  bool Paused = false;
  // The password as written, for the tickets we write to the link.
  std::string TicketPassword;
};

struct LinkList {
  // The section has at least one row, readable or not: only tickets from a
  // listed link are stored. Off: every ticket is, as without the section.
  bool Active = false;
  std::vector<Link> Links;  // in row order, without repeated addresses
};

// Fills links from the rows of a [Links] section (every one, or the
// loaded table, whose rows end at the first header or empty entry), rows of
// "ADDRESS PASSWORD" and then, in any order and letter case, "R", "Paused"
// and one flavour word, up to the next section header. A row that does not
// read so, a repeated address (the first row wins) and a full table are
// reported through log, never with a password or any part of a bad row,
// each with a line naming control_file and the row's line.
void ReadLinks(std::span<const ControlEntry> entries, const std::string& control_file,
               SessionLog& log, LinkList& links);

// The first link with address; null when none is listed.
const Link* FindLink(const LinkList& links, const FtnAddress& address);

// True when given equals the link's password without regard to letter case.
// Every byte of the password's room is compared, whatever the lengths and
// wherever the first difference lies.
bool PasswordMatches(const Link& link, std::string_view given);

#endif  // KORVEN_CONFIG_LINKS_H_
