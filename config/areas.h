// The fileechoes a hub passes on, read from the [Areas] section of
// KORVEN.CTL: for each, the links that take it from us, the links that may
// send it to us, and whether we keep a copy.
#ifndef KORVEN_CONFIG_AREAS_H_
#define KORVEN_CONFIG_AREAS_H_

#include <string>
#include <vector>

#include "config/control_file.h"
#include "config/ftn_address.h"
#include "config/links.h"
#include "log/session_log.h"

struct AreaLink {
  FtnAddress Address;
  bool SendsToUs = true;    // bare or "<ADDR": the link may send the area to us
  bool TakesFromUs = true;  // bare or ">ADDR": we pass the area on to the link
};

struct ConfiguredArea {
  std::string Name;  // upper-cased, as tickets' AREA is compared
  // Checked and passed on, never stored in our areas.
  bool Passthrough = false;
  std::vector<AreaLink> Links;  // in row order, each address once
};

struct AreaTable {
  std::vector<ConfiguredArea> Areas;  // in row order, each name once
  bool Active() const { return !Areas.empty(); }
};

// Fills areas from the rows of an [Areas] section, each
// "NAME [Passthrough] LINK...", where a LINK is an address of links
// written bare, ">ADDR" or "<ADDR". Rows of one name add up, so that an
// area can name more links than one line holds; Passthrough on any of them
// counts. A word that is none of these, or an address that does not parse
// or is not in [Links], is logged with a line naming control_file and the
// row's line, and false returned. A link listed twice for an area is
// logged and read once, as its first listing says.
bool ReadAreas(const std::vector<ControlEntry>& rows, const std::string& control_file,
               const LinkList& links, SessionLog& log, AreaTable& areas);

// The configured area named name (upper-cased); null when there is none.
const ConfiguredArea* FindArea(const AreaTable& areas, const std::string& name);

// The row of area for address; null when the area does not list the link.
const AreaLink* FindAreaLink(const ConfiguredArea& area, const FtnAddress& address);

#endif  // KORVEN_CONFIG_AREAS_H_
