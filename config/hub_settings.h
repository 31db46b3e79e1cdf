// The settings of a node that passes files on: its own addresses, the
// mailer's outbound and the configured areas.
#ifndef KORVEN_CONFIG_HUB_SETTINGS_H_
#define KORVEN_CONFIG_HUB_SETTINGS_H_

#include <string>
#include <vector>

#include "config/areas.h"
#include "config/control_file.h"
#include "config/ftn_address.h"
#include "dos/dos.h"
#include "log/session_log.h"

struct HubSettings {
  // "Address" rows of [Misc] in order; the first is the main one.
  std::vector<FtnAddress> Addresses;
  // [Paths] Outbound with a separator at its end: the mailer's outbound for
  // the main address's zone; empty when none is set.
  std::string Outbound;
  AreaTable Areas;
};

// Each reads one part while its section is the one loaded, logs every
// mistake with a line naming the control file and the line, and returns
// false when one makes the file unusable.
// Outbound of the loaded [Paths]: false when it names no directory.
bool ReadOutbound(Dos& dos, ControlFile& control, SessionLog& log, HubSettings& hub);
// Every Address row of the loaded [Misc]: false for one that does not parse.
bool ReadAddresses(ControlFile& control, SessionLog& log, HubSettings& hub);
// The [Areas] section, looked for only when the file has its header, with
// [Links] read into links already and the other two read: false for a bad
// row, or areas without an address or an outbound to pass them on with.
bool ReadAreaSection(ControlFile& control, const LinkList& links, SessionLog& log,
                     HubSettings& hub);

// Our address towards address: the first of ours in its zone, else the
// main one. addresses must not be empty.
const FtnAddress& AddressTowards(const std::vector<FtnAddress>& addresses,
                                 const FtnAddress& address);

// True when address is one of ours.
bool IsOwnAddress(const std::vector<FtnAddress>& addresses, const FtnAddress& address);

#endif  // KORVEN_CONFIG_HUB_SETTINGS_H_
