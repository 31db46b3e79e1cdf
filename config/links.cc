#include "config/links.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "config/control_file_mistake.h"

namespace {

// The reader loads a section to the end of the file; the rows of [Links]
// end where the next section begins.
bool IsSectionHeader(const ControlEntry& entry) {
  return entry.Name.empty() && entry.Value.size() >= 2 && entry.Value.front() == '[' &&
         entry.Value.back() == ']';
}

// Upper-cased and padded to the whole room; false for an empty password or
// one that does not fit.
bool FoldPassword(std::string_view password, std::array<unsigned char, kPasswordRoom>& folded) {
  folded.fill(0);
  if (password.empty() || password.size() >= kPasswordRoom) return false;
  for (std::size_t i = 0; i < password.size(); ++i)
    folded[i] = UpperCp866(static_cast<unsigned char>(password[i]));
  return true;
}

struct FlavourWord {
  const char* word;
  Flavour flavour;
};
constexpr FlavourWord kFlavours[] = {{"NORMAL", Flavour::kNormal},
                                     {"CRASH", Flavour::kCrash},
                                     {"HOLD", Flavour::kHold},
                                     {"DIRECT", Flavour::kDirect},
                                     {"IMMEDIATE", Flavour::kImmediate}};

// One word after the password; false for a word the row may not hold, or
// one that repeats what an earlier word said.
bool TakeLinkWord(const std::string& word, bool& flavour_given, Link& link) {
  if (word == "R" && !link.MayReplace) {
    link.MayReplace = true;
    return true;
  }
  if (word == "PAUSED" && !link.Paused) {
    link.Paused = true;
    return true;
  }
  for (const FlavourWord& flavour : kFlavours) {
    if (word != flavour.word) continue;
    if (flavour_given) return false;
    flavour_given = true;
    link.LinkFlavour = flavour.flavour;
    return true;
  }
  return false;
}

// A row "ADDRESS PASSWORD [WORD]...": the reader has split off the address,
// the rest is the entry's trimmed value.
std::optional<Link> ParseLinkRow(const ControlEntry& entry) {
  const std::optional<FtnAddress> address = ParseFtnAddress(entry.Name);
  if (!address) return std::nullopt;
  Link link;
  link.Address = *address;
  std::string rest = entry.Value + " ";
  const std::string password = TakeFirstWord(rest);
  bool flavour_given = false;
  for (rest = Trim(rest) + " "; rest != " "; rest = Trim(rest) + " ")
    if (!TakeLinkWord(UpperCp866(TakeFirstWord(rest)), flavour_given, link)) return std::nullopt;
  if (!FoldPassword(password, link.Password)) return std::nullopt;
  link.PasswordLength = password.size();
  link.TicketPassword = password;
  return link;
}

std::string RowNumber(std::size_t index) { return IntToText(static_cast<std::int32_t>(index + 1)); }

}  // namespace

void ReadLinks(std::span<const ControlEntry> entries, const std::string& control_file,
               SessionLog& log, LinkList& links) {
  links = LinkList{};
  for (std::size_t index = 0; index < entries.size(); ++index) {
    const ControlEntry& entry = entries[index];
    if (IsSectionHeader(entry)) break;
    // The rows loaded end in empty entries.
    if (entry.Name.empty() && entry.Value.empty()) break;
    links.Active = true;
    const std::optional<Link> link = ParseLinkRow(entry);
    if (!link) {
      log.LogError("CtlFile: [Links List] Invalid link in row " + RowNumber(index));
      log.LogLine(MistakeLine(control_file, entry.Line,
                              ParseFtnAddress(entry.Name.empty() ? entry.Value : entry.Name)
                                  ? "a [Links] row reads ADDRESS PASSWORD, then R, Paused "
                                    "and one of Normal, Crash, Hold, Direct, Immediate"
                                  : "a [Links] row starts with a node address such as 2:5020/10"));
    } else if (FindLink(links, link->Address) != nullptr) {
      log.LogError("CtlFile: [Links List] Duplicate link " + FtnAddressText(link->Address) +
                   " in row " + RowNumber(index));
      log.LogLine(MistakeLine(control_file, entry.Line, "an earlier row has this address"));
    } else {
      links.Links.push_back(*link);
    }
  }
}

const char* FlavourName(Flavour flavour) {
  switch (flavour) {
    case Flavour::kCrash:
      return "Crash";
    case Flavour::kHold:
      return "Hold";
    case Flavour::kDirect:
      return "Direct";
    case Flavour::kImmediate:
      return "Immediate";
    case Flavour::kNormal:
      break;
  }
  return "Normal";
}

const Link* FindLink(const LinkList& links, const FtnAddress& address) {
  const auto found = std::find_if(links.Links.begin(), links.Links.end(),
                                  [&](const Link& link) { return link.Address == address; });
  return found == links.Links.end() ? nullptr : &*found;
}

bool PasswordMatches(const Link& link, std::string_view given) {
  std::array<unsigned char, kPasswordRoom> folded{};
  const std::size_t length = std::min(given.size(), kPasswordRoom);
  for (std::size_t i = 0; i < length; ++i)
    folded[i] = UpperCp866(static_cast<unsigned char>(given[i]));
  // No early exit: the time taken never tells how much of the password was
  // right. Only the given text's own length shows, in the fold above.
  std::size_t difference = given.size() ^ link.PasswordLength;
  for (std::size_t i = 0; i < kPasswordRoom; ++i) difference |= folded[i] ^ link.Password[i];
  return difference == 0;
}
