/*
 * Builds the table of areas from control-file rows, each made of an area name, an optional
 * PASSTHROUGH and link words, and looks areas and links up in it. ReadAreas splits a row with
 * Words, has ParseAreaLink check each link against the configured ones and stores what passes.
 * Rows with the same name add to one area. A bad link is logged and makes the result false, but
 * reading goes on and the good links stay in the table.
 */
#include "config/areas.h"

#include <algorithm>
#include <map>
#include <optional>

#include "config/control_file_mistake.h"
#include "dos/text.h"

namespace {

// All words of an entry: its name and the words of its value.
std::vector<std::string> Words(const ControlEntry& entry) {
  std::vector<std::string> words;
  const std::string text = entry.Name + " " + entry.Value;
  std::size_t start = 0;
  while (start < text.size()) {
    // When no space is left, find gives npos and min turns it into the text's end. "NET 2:5020/10"
    // has 13 characters: the words end at 3 and 13, then start becomes 14 and the loop stops.
    const std::size_t end = std::min(text.find(' ', start), text.size());
    if (end > start) words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// Reads one LINK word into link; what is wrong with it, or empty.
std::string ParseAreaLink(const std::string& word, const LinkList& links, AreaLink& link) {
  std::string_view address_text = word;
  link = AreaLink{};
  if (address_text.starts_with('>')) {
    link.SendsToUs = false;
    address_text.remove_prefix(1);
  } else if (address_text.starts_with('<')) {
    link.TakesFromUs = false;
    address_text.remove_prefix(1);
  }
  const std::optional<FtnAddress> address = ParseFtnAddress(address_text);
  if (!address)
    return word +
           " is no link: a link is an address such as 2:5020/10, >2:5020/10 (only takes "
           "the area from us) or <2:5020/10 (only sends it to us)";
  if (FindLink(links, *address) == nullptr)
    return FtnAddressText(*address) + " is not a link of [Links]";
  link.Address = *address;
  return std::string();
}

}  // namespace

bool ReadAreas(const std::vector<ControlEntry>& rows, const std::string& control_file,
               const LinkList& links, SessionLog& log, AreaTable& areas) {
  areas = AreaTable{};
  bool usable = true;
  auto mistake = [&](const ControlEntry& row, const std::string& what, bool fatal) {
    LogMistake(log, "[Areas] Invalid area row", control_file, row.Line, what);
    if (fatal) usable = false;
  };
  // Holds positions rather than pointers, because push_back on Areas may move its elements; the
  // pointer taken below comes after the push_back and is used for that row only.
  std::map<std::string, std::size_t> index;  // of each name's area
  for (const ControlEntry& row : rows) {
    const std::vector<std::string> words = Words(row);
    const std::string name = UpperCp866(words.front());
    const auto [found, added] = index.emplace(name, areas.Areas.size());
    if (added) areas.Areas.push_back(ConfiguredArea{name, false, {}});
    ConfiguredArea* area = &areas.Areas[found->second];
    // Word 0 is the name. PASSTHROUGH is recognised only as word 1; further on it would be read as
    // a link.
    std::size_t next = 1;
    if (next < words.size() && UpperCp866(words[next]) == "PASSTHROUGH") {
      area->Passthrough = true;
      ++next;
    }
    for (; next < words.size(); ++next) {
      AreaLink link;
      const std::string problem = ParseAreaLink(words[next], links, link);
      if (!problem.empty())
        mistake(row, problem, true);
      else if (FindAreaLink(*area, link.Address) != nullptr)
        mistake(row, FtnAddressText(link.Address) + " is listed twice; the first is used", false);
      else
        area->Links.push_back(link);
    }
  }
  return usable;
}

// ReadAreas stores names upper-cased and the comparison is exact, so the caller has to pass name
// upper-cased. The pointer holds only until areas.Areas changes.
const ConfiguredArea* FindArea(const AreaTable& areas, const std::string& name) {
  const auto found = std::find_if(areas.Areas.begin(), areas.Areas.end(),
                                  [&](const ConfiguredArea& area) { return area.Name == name; });
  return found == areas.Areas.end() ? nullptr : &*found;
}

const AreaLink* FindAreaLink(const ConfiguredArea& area, const FtnAddress& address) {
  const auto found = std::find_if(area.Links.begin(), area.Links.end(),
                                  [&](const AreaLink& link) { return link.Address == address; });
  return found == area.Links.end() ? nullptr : &*found;
}
