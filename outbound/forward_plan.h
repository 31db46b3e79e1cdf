// Who gets a file of a configured area, and the route and seen-by list
// every ticket of that file carries.
#ifndef KORVEN_OUTBOUND_FORWARD_PLAN_H_
#define KORVEN_OUTBOUND_FORWARD_PLAN_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/settings.h"

// A link of the area that does not get the file, and why: "sender",
// "origin", "seenby", "ours", "paused", "no-link" (not in [Links]) or
// "may-not-receive" (the area only takes the file from it).
struct LeftOutLink {
  FtnAddress Address;
  const char* Why;
};

struct ForwardPlan {
  std::vector<const Link*> Recipients;  // in the area's row order
  std::vector<LeftOutLink> LeftOut;     // in the area's row order
  // One list for every ticket of the file: the incoming Seenby addresses,
  // ours towards the recipients, and the recipients, each once.
  std::vector<std::string> Seenby;
  // Seenby words that are no address: left out.
  std::size_t UnreadableAddresses = 0;
};

// True when a Path line of the ticket's lines names one of our addresses:
// the file has come round a loop.
bool PassedUsBefore(const HubSettings& hub, const std::vector<std::string>& lines);

// The links of area that get the file: those that take the area from us,
// are listed in [Links] and are not paused, but not sender, the node in
// From or Origin (from, origin), any address of the incoming Seenby, or
// an address of ours.
ForwardPlan PlanForward(const Settings& settings, const ConfiguredArea& area,
                        const std::vector<std::string>& lines, const std::string& from,
                        const std::string& origin);

// "ADDRESS SECONDS Www Mmm dd hh:mm:ss yyyy UTC", the value of our Path line.
std::string PathValue(const FtnAddress& own, std::int64_t seconds_since_1970);

#endif  // KORVEN_OUTBOUND_FORWARD_PLAN_H_
