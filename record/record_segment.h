// One run's entries as one file of the record: the lines sorted by the
// record file (slot) each belongs to, then an index that says where each
// slot's lines lie, and a last line of fixed width that says where the
// index starts. A question about one name reads the index and that name's
// lines, and a run writes one file instead of one per slot.
#ifndef KORVEN_RECORD_RECORD_SEGMENT_H_
#define KORVEN_RECORD_RECORD_SEGMENT_H_

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/dos.h"

struct SegmentLine {
  std::uint32_t slot = 0;
  std::string line;  // one encoded entry, with its line feed
};

// Where each slot's lines lie in a segment: slot -> (offset, length).
using SegmentIndex = std::map<std::uint32_t, std::pair<std::int64_t, std::int64_t>>;

// "#index " and twelve digits: the offset of the index, and a line feed.
constexpr std::size_t kSegmentTrailerSize = 20;

// The text of a segment that holds lines, each slot's in their given order.
std::string SegmentText(std::vector<SegmentLine> lines);

// The index of a segment of size bytes whose last kSegmentTrailerSize bytes
// are trailer; index_text is read from IndexOffset up to the trailer.
// IndexOffset: -1 when trailer is none or points outside the file.
std::int64_t IndexOffset(std::string_view trailer, std::int64_t size);
// False when a line of the index is damaged or points past the index.
bool ParseSegmentIndex(std::string_view index_text, std::int64_t index_offset, SegmentIndex& index);

// A whole segment, held in memory by the run that owns the node.
struct HeldSegment {
  std::string text;
  SegmentIndex index;
};
// False when text is no whole segment.
bool ParseSegment(std::string text, HeldSegment& segment);
// The lines of slot in segment; empty when it has none.
std::string_view SlotLines(const HeldSegment& segment, std::uint32_t slot);

// Where slot's lines lie by the index's text: its line alone is read.
// False when that line is damaged or points past the index; a slot with no
// line has (0, 0).
bool FindInSegmentIndex(std::string_view index_text, std::int64_t index_offset, std::uint32_t slot,
                        std::pair<std::int64_t, std::int64_t>& range);

// Reads slot's lines of the segment at path through dos, without reading
// the rest: its trailer, its index and the lines. Empty lines when the
// segment has none for slot. False when it cannot be read or is damaged;
// missing tells whether it was gone (erased by a merge meanwhile).
bool ReadSlotOfSegment(Dos& dos, const std::string& path, std::uint32_t slot, std::string& lines,
                       bool& missing);

#endif  // KORVEN_RECORD_RECORD_SEGMENT_H_
