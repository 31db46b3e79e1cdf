// FidoNet-technology addresses as links and tickets write them:
// zone:net/node, or zone:net/node.point, with an optional @domain.
#ifndef KORVEN_CONFIG_FTN_ADDRESS_H_
#define KORVEN_CONFIG_FTN_ADDRESS_H_

#include <cstdint>
#include <optional>
#include <string_view>

#include "dos/text.h"

// Point 0 is the node itself, so 1:2/3.0 and 1:2/3 are one address. The
// domain is not kept: zones tell the networks apart, and peers compare
// links without it.
struct FtnAddress {
  std::uint16_t zone = 0;
  std::uint16_t net = 0;
  std::uint16_t node = 0;
  std::uint16_t point = 0;
  bool operator==(const FtnAddress&) const = default;
};

// The address that text spells as a whole: decimal numbers of at most five
// digits and at most 65535, a zone of at least 1, and after "@" a domain of
// letters, digits, "-", "_" and "." . Nothing when anything else is there
// (a space, a sign, a missing part), so 1:2/3 is never read out of 1:2/30.
std::optional<FtnAddress> ParseFtnAddress(std::string_view text);

// "1:2/3", or "1:2/3.4" for a point.
std::string FtnAddressText(const FtnAddress& address);

#endif  // KORVEN_CONFIG_FTN_ADDRESS_H_
