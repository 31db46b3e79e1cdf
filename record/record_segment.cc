/*
 * Packs lines into one text, sorted by slot and followed by an index and a trailer, and finds them
 * again. Reading works backwards: the trailer at the very end gives the start of the index, and
 * the index gives each slot's range of bytes. There are two ways in: ParseSegment keeps a whole
 * text with its parsed index for SlotLines to answer from, while ReadSlotOfSegment reads the
 * trailer, the index and one slot's bytes from disk. Both check each number against the size
 * before they use it, so a damaged segment gives false instead of a read outside it.
 */
#include "record/record_segment.h"

#include <algorithm>

#include "dos/dos_file.h"
#include "dos/text.h"

namespace {

constexpr char kTrailerPrefix[] = "#index ";
constexpr std::size_t kOffsetDigits = 12;
constexpr char kHex[] = "0123456789ABCDEF";

// The whole number text spells in decimal digits only; -1 otherwise.
std::int64_t DecimalOf(std::string_view text) {
  // Fifteen digits keep a number below 10^15, so neither it nor the sum of two of them can
  // overflow 64 bits.
  if (text.empty() || text.size() > 15) return -1;
  std::int64_t value = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return -1;
    value = value * 10 + (ch - '0');
  }
  return value;
}

// A short read counts as a failure. A count of 0 succeeds without a call to the host, as for a
// slot without lines or an index without entries.
bool ReadAt(Dos& dos, DosHandle handle, std::int64_t offset, std::size_t count, std::string& text) {
  text.resize(count);
  std::size_t got = 0;
  return count == 0 ||
         (dos.ReadFileAt(handle, offset, text.data(), count, got) == kDosOk && got == count);
}

}  // namespace

std::string SegmentText(std::vector<SegmentLine> lines) {
  // The sort must be stable: the lines of one slot keep the order they came in, which is their
  // order in time.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const SegmentLine& a, const SegmentLine& b) { return a.slot < b.slot; });
  std::size_t size = 0;
  for (const SegmentLine& line : lines) size += line.line.size();
  std::string text, index;
  text.reserve(size);
  for (std::size_t i = 0; i < lines.size();) {
    const std::uint32_t slot = lines[i].slot;
    const std::size_t start = text.size();
    // This loop moves i past all lines of one slot, so the outer loop needs no step of its own and
    // each slot gets one index line.
    for (; i < lines.size() && lines[i].slot == slot; ++i) text += lines[i].line;
    index += '#';
    index += kHex[(slot >> 8) & 15];
    index += kHex[(slot >> 4) & 15];
    index += kHex[slot & 15];
    // Slot 7 with "a1\n" and "a2\n", then slot FFF with two more such lines, give "#007 0 6" and
    // "#FFF 6 6".
    index += ' ' + std::to_string(start) + ' ' + std::to_string(text.size() - start) + '\n';
  }
  // Taken before the index is appended, so it is where the index starts. Padding keeps the trailer
  // at 7 + 12 + 1 = 20 bytes, which lets a reader find it from the size alone.
  const std::string offset = PadLeftZero(std::to_string(text.size()), kOffsetDigits);
  text.reserve(text.size() + index.size() + kSegmentTrailerSize);
  text += index;
  text += kTrailerPrefix;
  text += offset;
  text += '\n';
  return text;
}

std::int64_t IndexOffset(std::string_view trailer, std::int64_t size) {
  if (trailer.size() != kSegmentTrailerSize || !trailer.starts_with(kTrailerPrefix) ||
      trailer.back() != '\n')
    return -1;
  const std::int64_t offset = DecimalOf(trailer.substr(sizeof kTrailerPrefix - 1, kOffsetDigits));
  // An offset equal to size less the trailer is valid: the index is then empty.
  if (offset < 0 || offset > size - static_cast<std::int64_t>(kSegmentTrailerSize)) return -1;
  return offset;
}

// Reads one line of the index, "#XYZ OFFSET LENGTH" without its line feed.
bool ParseIndexLine(std::string_view line, std::int64_t index_offset, std::uint32_t& slot,
                    std::pair<std::int64_t, std::int64_t>& range) {
  const std::size_t gap = line.find(' ', 5);
  // The shortest line is "#XYZ 0 0", 8 characters. The search above may start past the end of a
  // shorter line; it then finds nothing.
  if (line.size() < 8 || line[0] != '#' || line[4] != ' ' || gap == std::string_view::npos)
    return false;
  slot = 0;
  for (std::size_t i = 1; i < 4; ++i) {
    const std::size_t digit = std::string_view(kHex).find(line[i]);
    if (digit == std::string_view::npos) return false;
    slot = slot * 16 + static_cast<std::uint32_t>(digit);
  }
  range.first = DecimalOf(line.substr(5, gap - 5));
  range.second = DecimalOf(line.substr(gap + 1));
  // A range may end exactly where the index starts, but not beyond.
  return range.first >= 0 && range.second >= 0 && range.first + range.second <= index_offset;
}

bool ParseSegmentIndex(std::string_view index_text, std::int64_t index_offset,
                       SegmentIndex& index) {
  index.clear();
  std::size_t start = 0;
  while (start < index_text.size()) {
    const std::size_t end = index_text.find('\n', start);
    if (end == std::string_view::npos) return false;
    std::uint32_t slot = 0;
    std::pair<std::int64_t, std::int64_t> range;
    if (!ParseIndexLine(index_text.substr(start, end - start), index_offset, slot, range))
      return false;
    index[slot] = range;
    start = end + 1;
  }
  return true;
}

bool FindInSegmentIndex(std::string_view index_text, std::int64_t index_offset, std::uint32_t slot,
                        std::pair<std::int64_t, std::int64_t>& range) {
  range = {0, 0};
  // The line feed in front ties the match to the start of a line. The first line has none before
  // it, so it is compared without; slot 2 looks for "#002 " there and for "\n#002 " further on.
  std::string mark = "\n#";
  mark += kHex[(slot >> 8) & 15];
  mark += kHex[(slot >> 4) & 15];
  mark += kHex[slot & 15];
  mark += ' ';
  std::size_t start = 0;
  if (!index_text.starts_with(std::string_view(mark).substr(1))) {
    start = index_text.find(mark);
    if (start == std::string_view::npos) return true;
    ++start;
  }
  const std::size_t end = index_text.find('\n', start);
  std::uint32_t found = 0;
  return end != std::string_view::npos &&
         ParseIndexLine(index_text.substr(start, end - start), index_offset, found, range);
}

bool ParseSegment(std::string text, HeldSegment& segment) {
  const auto size = static_cast<std::int64_t>(text.size());
  if (text.size() < kSegmentTrailerSize) return false;
  const std::int64_t offset =
      IndexOffset(std::string_view(text).substr(text.size() - kSegmentTrailerSize), size);
  if (offset < 0) return false;
  const std::string_view index_text = std::string_view(text).substr(
      static_cast<std::size_t>(offset), text.size() - kSegmentTrailerSize - offset);
  if (!ParseSegmentIndex(index_text, offset, segment.index)) return false;
  // index_text points into text, so the move has to wait until the index is parsed; the index
  // itself holds numbers and stays valid.
  segment.text = std::move(text);
  return true;
}

// The result points into segment.text and lasts only while the segment is unchanged.
std::string_view SlotLines(const HeldSegment& segment, std::uint32_t slot) {
  const auto found = segment.index.find(slot);
  if (found == segment.index.end()) return std::string_view();
  return std::string_view(segment.text)
      .substr(static_cast<std::size_t>(found->second.first),
              static_cast<std::size_t>(found->second.second));
}

bool ReadSlotOfSegment(Dos& dos, const std::string& path, std::uint32_t slot, std::string& lines,
                       bool& missing) {
  lines.clear();
  DosFile file(dos);
  const DosStatus opened = file.OpenRegular(path, OpenMode::kRead);
  // Set before the return below, so that a caller can tell a segment that is gone from one that
  // cannot be read.
  missing = opened == kDosFileNotFound || opened == kDosPathNotFound;
  if (opened != kDosOk) return false;
  std::int64_t size = 0;
  std::string trailer, index_text;
  if (dos.FileSize(file.handle(), size) != kDosOk ||
      size < static_cast<std::int64_t>(kSegmentTrailerSize) ||
      !ReadAt(dos, file.handle(), size - kSegmentTrailerSize, kSegmentTrailerSize, trailer))
    return false;
  const std::int64_t offset = IndexOffset(trailer, size);
  std::pair<std::int64_t, std::int64_t> range;
  // The order matters: each step relies on a number the step before it has checked. A slot without
  // a line gives the range (0, 0), which reads as empty lines.
  if (offset < 0 ||
      !ReadAt(dos, file.handle(), offset,
              static_cast<std::size_t>(size - kSegmentTrailerSize - offset), index_text) ||
      !FindInSegmentIndex(index_text, offset, slot, range) ||
      !ReadAt(dos, file.handle(), range.first, static_cast<std::size_t>(range.second), lines))
    return false;
  return file.Close() == kDosOk;
}
