/*
 * Turns the rows of the [Announce] section into AnnounceSettings and answers which fileechoes they
 * announce. ReadAnnounceSettings starts from the defaults and goes on after a mistake, so one run
 * logs the mistakes of all rows; its result is false once a row was refused. A Template row is the
 * exception: its file is read and parsed here, and its mistakes are logged but leave the result
 * alone. RowAnnounces and AnnouncesArea then test a fileecho's tag against the masks stored from
 * the Area rows.
 */
#include "config/announce_settings.h"

#include "config/control_file_mistake.h"
#include "config/packet_fields.h"
#include "dos/dos_file.h"
#include "dos/text.h"
#include "dos/text_file.h"
#include "dos/wildcard.h"

namespace {

// A template bigger than this is no template: it would make every
// announcement a megabyte.
constexpr std::int64_t kTemplateMax = 64 * 1024;

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  // The added space ends the last word, which would otherwise not be pushed; runs of blanks yield
  // no empty words. "NET.NEW  SOFT*" gives NET.NEW and SOFT*.
  for (char ch : text + " ") {
    if (ch == ' ' || ch == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += ch;
    }
  }
  return words;
}

// A value cut to the room of its packet field, the zero included.
bool Fits(const std::string& value, std::size_t room) { return value.size() < room; }

bool ReadTemplateText(Dos& dos, const std::string& path, std::string& text) {
  DosFile file(dos);
  if (file.OpenRegular(path, OpenMode::kRead) != kDosOk) return false;
  std::int64_t size = 0;
  bool read = dos.FileSize(file.handle(), size) == kDosOk && size <= kTemplateMax;
  if (read) {
    text.resize(static_cast<std::size_t>(size));
    std::size_t got = 0;
    read = dos.ReadFileAt(file.handle(), 0, text.data(), text.size(), got) == kDosOk;
    text.resize(got);
  }
  file.Close();
  return read;
}

// The template file's mistakes are the operator's: each is logged, and a
// template that cannot serve leaves the built-in one in place.
void ReadTemplate(Dos& dos, const ControlEntry& entry, const std::string& control_file,
                  SessionLog& log, AnnounceSettings& announce) {
  // Set before the file is tried, so a name here does not prove that its text is in use.
  announce.template_file = entry.Value;
  std::string text;
  if (!ReadTemplateText(dos, entry.Value, text)) {
    LogMistake(log, "Announcement template cannot be read: " + entry.Value, control_file,
               entry.Line, "the built-in template is used");
    return;
  }
  // Parsed apart from announce.text because ParseAnnounceTemplate fills its result even when it
  // returns false; announce keeps the text it had until the parse has succeeded.
  AnnounceTemplate parsed;
  std::vector<TemplateMistake> mistakes;
  const bool usable = ParseAnnounceTemplate(text, parsed, mistakes);
  for (const TemplateMistake& mistake : mistakes)
    LogMistake(log, "Announcement template: " + mistake.what, entry.Value, mistake.line,
               usable ? "the field stays as written" : "the built-in template is used");
  if (usable) announce.text = parsed;
}

}  // namespace

bool ReadAnnounceSettings(Dos& dos, const ControlEntries& entries, const std::string& control_file,
                          SessionLog& log, AnnounceSettings& announce) {
  announce = AnnounceSettings{};
  bool usable = true;
  auto mistake = [&](const ControlEntry& entry, const std::string& error, const std::string& what) {
    LogMistake(log, error, control_file, entry.Line, what);
    usable = false;
  };
  for (const ControlEntry& entry : entries) {
    // A header is an entry without a name whose value starts with '[', so the entries must begin
    // after the section's own header or nothing is read.
    if (entry.Line == 0 || (entry.Name.empty() && entry.Value.starts_with('['))) break;
    const std::string name = UpperCp866(entry.Name);
    if (name == "AREA") {
      std::vector<std::string> words = Words(entry.Value);
      if (words.empty() || !Fits(words[0], kPacketSubjectRoom)) {
        mistake(entry, "Invalid announce area in [Announce]",
                "a row reads Area ECHO [FILEECHO...]");
        continue;
      }
      AnnounceArea area{words[0], {}};
      // The echo keeps its case, the fileecho masks do not. "net.new soft* util" becomes echo
      // net.new with masks SOFT* and UTIL; "net.new" alone gets the mask "*".
      for (std::size_t k = 1; k < words.size(); ++k) area.masks.push_back(UpperCp866(words[k]));
      if (area.masks.empty()) area.masks.push_back("*");
      announce.areas.push_back(area);
    } else if (name == "FROM" || name == "TO") {
      // A refused value is skipped before the assignment, so the default or an earlier row's value
      // stays; of several good From rows the last one counts, while Area rows add up.
      if (!Fits(entry.Value, kPacketNameRoom)) {
        mistake(entry, "Name too long in [Announce]", "a name has at most 35 characters");
        continue;
      }
      (name == "FROM" ? announce.from : announce.to) = entry.Value;
    } else if (name == "SUBJECT") {
      if (!Fits(entry.Value, kPacketSubjectRoom)) {
        mistake(entry, "Subject too long in [Announce]", "a subject has at most 71 characters");
        continue;
      }
      announce.subject = entry.Value;
    } else if (name == "ORIGIN") {
      announce.origin = entry.Value;
    } else if (name == "PACKETTO") {
      const std::optional<FtnAddress> address = ParseFtnAddress(entry.Value);
      if (!address) {
        mistake(entry, "Invalid address in [Announce]", "PacketTo reads ZONE:NET/NODE[.POINT]");
        continue;
      }
      announce.packet_to = {*address};
    } else if (name == "PASSWORD") {
      // A password may fill its whole room, unlike the names and subjects, which Fits makes leave
      // space for the zero.
      if (entry.Value.size() > kPacketPasswordRoom) {
        mistake(entry, "Password too long in [Announce]",
                "a packet password has at most 8 characters");
        continue;
      }
      announce.password = entry.Value;
    } else if (name == "PASSTHROUGH") {
      const std::string value = UpperCp866(entry.Value);
      if (value != "ON" && value != "OFF") {
        mistake(entry, "Invalid Value in [Announce]", "Passthrough is ON or OFF");
        continue;
      }
      announce.passthrough = value == "ON";
    } else if (name == "TEMPLATE") {
      ReadTemplate(dos, entry, control_file, log, announce);
    } else if (entry.Name.empty()) {
      mistake(entry, "Value missing in [Announce]", "a line reads NAME VALUE");
    } else {
      mistake(entry, "Unknown variable " + entry.Name + " in [Announce]",
              "[Announce] reads Area, From, To, Subject, Origin, Template, PacketTo, Password and "
              "Passthrough");
    }
  }
  return usable;
}

// A row without masks matches nothing; ReadAnnounceSettings avoids this by storing "*".
bool RowAnnounces(const AnnounceArea& row, const std::string& area) {
  for (const std::string& mask : row.masks)
    if (WildcardMatches(mask, area)) return true;
  return false;
}

bool AnnouncesArea(const AnnounceSettings& announce, const std::string& area) {
  for (const AnnounceArea& row : announce.areas)
    if (RowAnnounces(row, area)) return true;
  return false;
}
