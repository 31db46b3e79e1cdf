/*
 * Keeps the pending announcement as an append-only log of lines, each sealed with its own CRC. A
 * writer passes the result of FileLine, BegunLine or WrittenLine to AppendToQueue; a reader passes
 * the text from ReadQueue to ParseAnnounceQueue, which replays the lines in order. State changes
 * by adding a line, not by editing an old one, so the order of the lines carries the meaning: a
 * later line can replace a file or retire those before it.
 */
#include "packet/announce_queue.h"

#include <cstddef>

#include "crc/crc32.h"
#include "dos/dos_file.h"
#include "dos/text_file.h"
#include "packet/packet.h"

namespace {

constexpr char kFileTag[] = "F";
constexpr char kBegunTag[] = "W";
constexpr char kWrittenTag[] = "S";
// A queue bigger than this is no queue Korven wrote: nobody stores that many
// files between two runs that reach the tosser.
constexpr std::int64_t kQueueMax = 64 * 1024 * 1024;

// Tabs and line ends separate fields and lines; a value keeps no control
// byte, which an announcement would not show either.
std::string Field(const std::string& value) {
  std::string clean = value;
  // The cast matters where char is signed: a byte from 0x80 up would be negative there and turn
  // into a space.
  for (char& ch : clean)
    if (static_cast<unsigned char>(ch) < 0x20) ch = ' ';
  return clean;
}

// Sealed and OpenedLine both go through here. A change to the start value or the final complement
// makes lines already on disk fail their check.
std::uint32_t TextCrc(const std::string& text) {
  return ~Crc32Block(0xFFFFFFFFu, text.data(), text.size());
}

std::string Sealed(const std::string& fields) {
  return fields + "\t" + EightHexDigits(TextCrc(fields)) + "\n";
}

// Empty fields are kept, so n tabs give n + 1 fields. An empty origin thus still holds its place
// before the description.
std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
  fields.push_back(line.substr(start));
  return fields;
}

// The fields of a line whose CRC matches, without the CRC; none otherwise.
std::vector<std::string> OpenedLine(const std::string& line) {
  // The last tab is the one Sealed put before the CRC; earlier ones belong to the fields.
  const std::size_t tab = line.rfind('\t');
  if (tab == std::string::npos) return {};
  const std::string fields = line.substr(0, tab);
  if (line.substr(tab + 1) != EightHexDigits(TextCrc(fields))) return {};
  return SplitFields(fields);
}

// Eighteen digits at most keep the value below 10^18, which an int64 holds, so the sum can't
// overflow. A sign is refused like any other non-digit.
bool ParseSize(const std::string& text, std::int64_t& size) {
  if (text.empty() || text.size() > 18) return false;
  size = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return false;
    size = size * 10 + (ch - '0');
  }
  return true;
}

// A newer entry takes the old one's place in the list: A, B, A' gives A', B.
void AddFile(std::vector<AnnouncedFile>& files, AnnouncedFile file) {
  for (AnnouncedFile& queued : files) {
    if (queued.area == file.area && queued.name == file.name) {
      queued = std::move(file);
      return;
    }
  }
  files.push_back(std::move(file));
}

}  // namespace

std::string FileLine(const AnnouncedFile& file) {
  std::string fields = std::string(kFileTag) + "\t" + Field(file.area) + "\t" + Field(file.name) +
                       "\t" + std::to_string(file.size) + "\t" + Field(file.origin);
  for (const std::string& line : file.description) fields += "\t" + Field(line);
  return Sealed(fields);
}

std::string BegunLine(const std::string& temporary_name) {
  return Sealed(std::string(kBegunTag) + "\t" + Field(temporary_name));
}

std::string WrittenLine(const std::string& temporary_name) {
  return Sealed(std::string(kWrittenTag) + "\t" + Field(temporary_name));
}

AnnounceQueue ParseAnnounceQueue(const std::string& text) {
  AnnounceQueue queue;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // A last line without its line end is still tried; it counts if its CRC is whole.
    if (end == std::string::npos) end = text.size();
    const std::vector<std::string> fields = OpenedLine(text.substr(start, end - start));
    start = end + 1;
    if (fields.empty()) continue;
    const std::string& tag = fields[0];
    if (tag == kFileTag && fields.size() >= 5) {
      AnnouncedFile file{fields[1], fields[2], 0, fields[4], {}};
      if (!ParseSize(fields[3], file.size)) continue;
      // Whatever follows the five fixed fields is description, possibly nothing.
      file.description.assign(fields.begin() + 5, fields.end());
      AddFile(queue.files, std::move(file));
    } else if (tag == kBegunTag && fields.size() == 2) {
      // The files stay queued here, since a begun packet may not be whole.
      queue.begun = fields[1];
    } else if (tag == kWrittenTag && fields.size() == 2) {
      // Everything before it is in that packet.
      queue.files.clear();
      queue.written = fields[1];
      queue.begun.clear();
    }
  }
  return queue;
}

DosStatus AppendToQueue(Dos& dos, const std::string& path, const std::string& line) {
  // Opened without the text rules of an append: a Ctrl-Z in a description
  // is no end of text here.
  DosHandle handle = kNoHandle;
  DosStatus status = dos.OpenOrCreateAppending(path, handle);
  if (status != kDosOk) return status;
  std::int64_t size = 0;
  status = dos.FileSize(handle, size);
  std::string text = line;
  if (status == kDosOk && size > 0) {
    // Starts as a line end so that a failed read adds nothing to text; the write is then skipped
    // by status.
    char last = '\n';
    std::size_t got = 0;
    status = dos.ReadFileAt(handle, size - 1, &last, 1, got);
    // Joined to a torn line, the new one would fail the CRC along with it and be lost.
    if (last != '\n') text.insert(0, "\n");
  }
  std::size_t written = 0;
  if (status == kDosOk) status = dos.WriteFile(handle, text.data(), text.size(), written);
  // A short write leaves a torn line behind, which the CRC check passes over later.
  if (status == kDosOk && written != text.size()) status = kDosDiskFull;
  if (status == kDosOk) status = dos.CommitFile(handle);
  // The handle is closed on failure too, and the first error is the one reported.
  const DosStatus closed = dos.CloseFile(handle);
  return status == kDosOk ? closed : status;
}

DosStatus ReadQueue(Dos& dos, const std::string& path, std::string& text) {
  text.clear();
  DosFile file(dos);
  DosStatus status = file.OpenRegular(path, OpenMode::kRead);
  if (status != kDosOk) return status;
  std::int64_t size = 0;
  status = dos.FileSize(file.handle(), size);
  // Checked before the resize, so an oversized file costs no memory.
  if (status == kDosOk && size > kQueueMax) status = kDosNotEnoughMemory;
  if (status == kDosOk) {
    text.resize(static_cast<std::size_t>(size));
    std::size_t got = 0;
    status = dos.ReadFileAt(file.handle(), 0, text.data(), text.size(), got);
    text.resize(got);
  }
  file.Close();
  return status;
}
