/*
 * Builds the directory, flow file and busy flag names of an address from its numbers alone,
 * without touching the disk.
 */
#include "outbound/flow_names.h"

#include <cstdio>

namespace {

std::string Hex(unsigned value, int digits) {
  char text[9];
  std::snprintf(text, sizeof text, "%0*x", digits, value);
  return text;
}

char FlavourLetter(Flavour flavour) {
  switch (flavour) {
    case Flavour::kCrash:
      return 'c';
    case Flavour::kHold:
      return 'h';
    case Flavour::kDirect:
      return 'd';
    case Flavour::kImmediate:
      return 'i';
    case Flavour::kNormal:
      break;
  }
  return 'f';
}

}  // namespace

FlowNames FlowNamesFor(const std::string& outbound, std::uint16_t main_zone,
                       const FtnAddress& address, Flavour flavour) {
  FlowNames names;
  std::string directory = outbound;
  // The separator is dropped to add the zone: "/out/" becomes "/out.01f/" for zone 31. An empty
  // outbound would break pop_back.
  if (address.zone != main_zone) {
    directory.pop_back();
    directory += "." + Hex(address.zone, 3) + "/";
  }
  names.Directories.push_back(directory);
  // Net 5020, node 1042 gives "139c0412"; its point 5 gives "139c0412.pnt/" and the base
  // "00000005".
  std::string base = Hex(address.net, 4) + Hex(address.node, 4);
  if (address.point != 0) {
    directory += base + ".pnt/";
    names.Directories.push_back(directory);
    base = "0000" + Hex(address.point, 4);
  }
  names.FlowFile = directory + base + "." + FlavourLetter(flavour) + "lo";
  names.BusyFlag = directory + base + ".bsy";
  return names;
}
