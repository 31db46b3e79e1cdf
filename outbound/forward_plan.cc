/*
 * Works out which links of an area get a file and builds the Seenby list and Path value their
 * tickets carry. PlanForward gathers the incoming Seenby addresses, turns them with the sender,
 * the origin and our own addresses into a table of exclusions, and tests each link of the area
 * against it. The chosen recipients are then added to the same Seenby list. Addresses are compared
 * as packed integer keys, and the Path date is computed here from the seconds without the C
 * library's calendar calls.
 */
#include "outbound/forward_plan.h"

#include <cstdio>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "outbound/written_ticket.h"

namespace {

// Packs the four parts sixteen bits apart. Two addresses share a key just when all parts agree,
// provided each part fits in sixteen bits.
std::uint64_t Key(const FtnAddress& address) {
  return static_cast<std::uint64_t>(address.zone) << 48 |
         static_cast<std::uint64_t>(address.net) << 32 |
         static_cast<std::uint64_t>(address.node) << 16 | address.point;
}

// The words of a line after its keyword.
std::vector<std::string> ValueWords(const std::string& line) {
  // Runs of spaces count as one separator, and a line without a space has no words.
  std::vector<std::string> words;
  std::size_t start = line.find(' ');
  while (start != std::string::npos && start < line.size()) {
    const std::size_t word = line.find_first_not_of(' ', start);
    if (word == std::string::npos) break;
    start = line.find(' ', word);
    // With no further space start is npos, which takes the rest of the line and then ends the
    // loop.
    words.push_back(line.substr(word, start == std::string::npos ? start : start - word));
  }
  return words;
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(std::int64_t days, int& year, int& month, int& day) {
  // Moves day 0 to 0000-03-01, so that a leap day is the last day of its shifted year. Day 0 of
  // 1970 becomes 719468: era 4, year 369 of the era, day 306 of that year, shifted month 10, which
  // comes out as 1 January 1970.
  days += 719468;
  // Division rounds toward zero, so negative days are moved down first to land in the era before.
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t day_of_era = days - era * 146097;
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t shifted_month = (5 * day_of_year + 2) / 153;
  day = static_cast<int>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
  month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
  // January and February close the shifted year and so belong to the next civil one.
  year = static_cast<int>(year_of_era + era * 400 + (month <= 2 ? 1 : 0));
}

}  // namespace

bool PassedUsBefore(const HubSettings& hub, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (TicketKeyword(line) != "PATH") continue;
    const std::vector<std::string> words = ValueWords(line);
    // The first word is taken as the address; a Path line without a readable one is passed over
    // and does not count as a loop.
    if (words.empty()) continue;
    const std::optional<FtnAddress> address = ParseFtnAddress(words.front());
    if (address && IsOwnAddress(hub.Addresses, *address)) return true;
  }
  return false;
}

ForwardPlan PlanForward(const Settings& settings, const ConfiguredArea& area,
                        const std::vector<std::string>& lines, const std::string& from,
                        const std::string& origin) {
  ForwardPlan plan;
  std::unordered_set<std::uint64_t> seen;
  // The set drops repeats while the vector keeps the order of first appearance.
  auto add_seen = [&](const FtnAddress& address) {
    if (seen.insert(Key(address)).second) plan.Seenby.push_back(FtnAddressText(address));
  };
  for (const std::string& line : lines) {
    if (TicketKeyword(line) != "SEENBY") continue;
    for (const std::string& word : ValueWords(line)) {
      const std::optional<FtnAddress> address = ParseFtnAddress(word);
      if (address)
        add_seen(*address);
      else
        ++plan.UnreadableAddresses;
    }
  }
  // Each address left out with the first reason that names it.
  std::unordered_map<std::uint64_t, const char*> excluded;
  // emplace keeps the entry already there, so the order of these steps ranks the reasons: a sender
  // that is also in Seenby is reported as "sender". An unreadable address excludes nobody.
  for (const auto& [text, why] : {std::pair{&from, "sender"}, std::pair{&origin, "origin"}}) {
    const std::optional<FtnAddress> address = ParseFtnAddress(*text);
    if (address) excluded.emplace(Key(*address), why);
  }
  // This must come before the recipients are added to seen, or they would exclude themselves.
  for (const std::uint64_t key : seen) excluded.emplace(key, "seenby");
  for (const FtnAddress& own : settings.Hub.Addresses) excluded.emplace(Key(own), "ours");
  for (const AreaLink& area_link : area.Links) {
    const auto found = excluded.find(Key(area_link.Address));
    const Link* link = FindLink(settings.Links, area_link.Address);
    // The area's own rule outranks the exclusions, and the null test must precede the look at
    // Paused.
    const char* why = !area_link.TakesFromUs    ? "may-not-receive"
                      : found != excluded.end() ? found->second
                      : link == nullptr         ? "no-link"
                      : link->Paused            ? "paused"
                                                : nullptr;
    if (why != nullptr)
      plan.LeftOut.push_back(LeftOutLink{area_link.Address, why});
    else
      plan.Recipients.push_back(link);
  }
  // Several recipients may be served from the same address of ours; add_seen lists it once.
  for (const Link* link : plan.Recipients)
    add_seen(AddressTowards(settings.Hub.Addresses, link->Address));
  for (const Link* link : plan.Recipients) add_seen(link->Address);
  return plan;
}

std::string PathValue(const FtnAddress& own, std::int64_t seconds_since_1970) {
  static const char* const kDays[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::int64_t days = seconds_since_1970 / 86400;
  std::int64_t second_of_day = seconds_since_1970 % 86400;
  // The remainder of a negative time is negative. Second -1 becomes 23:59:59 of day -1, which is
  // 31 December 1969.
  if (second_of_day < 0) {
    second_of_day += 86400;
    --days;
  }
  int year = 0, month = 0, day = 0;
  CivilFromDays(days, year, month, day);
  // Day 0 was a Thursday, the first name in kDays. Adding 7 keeps the index in range before 1970:
  // day -1 gives 6, "Wed".
  const int weekday = static_cast<int>(((days % 7) + 7) % 7);
  char text[64];
  std::snprintf(text, sizeof text, " %lld %s %s %02d %02d:%02d:%02d %04d UTC",
                static_cast<long long>(seconds_since_1970), kDays[weekday], kMonths[month - 1], day,
                static_cast<int>(second_of_day / 3600), static_cast<int>(second_of_day / 60 % 60),
                static_cast<int>(second_of_day % 60), year);
  return FtnAddressText(own) + text;
}
