// Where a link's flow file and busy flag lie in a Binkley-style outbound,
// as binkd reads it.
#ifndef KORVEN_OUTBOUND_FLOW_NAMES_H_
#define KORVEN_OUTBOUND_FLOW_NAMES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "config/ftn_address.h"
#include "config/links.h"

struct FlowNames {
  // Directories that must exist, outermost first: the zone's outbound and,
  // for a point, its node's ".pnt" directory.
  std::vector<std::string> Directories;
  std::string FlowFile;  // "NNNNnnnn.?lo", or "NNNNnnnn.pnt/0000pppp.?lo"
  std::string BusyFlag;  // "NNNNnnnn.bsy" beside it
};

// The names for address under outbound (ending with a separator), the
// outbound of main_zone; another zone's is the sibling "<outbound>.zzz",
// the zone in three hex digits. Hex digits are lower case.
FlowNames FlowNamesFor(const std::string& outbound, std::uint16_t main_zone,
                       const FtnAddress& address, Flavour flavour);

#endif  // KORVEN_OUTBOUND_FLOW_NAMES_H_
