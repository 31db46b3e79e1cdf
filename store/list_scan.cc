#include "store/list_scan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>
#include <vector>

#include "dos/text.h"

namespace {

constexpr std::size_t kScanBlock = 256 * 1024;
constexpr char kCtrlZByte = '\x1a';

// Each byte of word that equals the byte repeated in pattern, as its top
// bit; exact for every byte, with no carry from one byte into the next.
std::uint64_t BytesEqual(std::uint64_t word, std::uint64_t pattern) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  const std::uint64_t zero_where_equal = word ^ pattern;
  return ~(((zero_where_equal & kLow7) + kLow7) | zero_where_equal | kLow7);
}

// The place of the first CR or LF in bytes at or after from, or its size.
// A list's lines are short: one pass eight bytes at a time finds both
// kinds of line end at once, where a search for each would start again on
// every line.
std::size_t NextLineEnd(std::string_view bytes, std::size_t from) {
  constexpr std::uint64_t kCrs = 0x0D0D0D0D0D0D0D0Dull;
  constexpr std::uint64_t kLfs = 0x0A0A0A0A0A0A0A0Aull;
  std::size_t i = from;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    const std::uint64_t ends = BytesEqual(word, kCrs) | BytesEqual(word, kLfs);
    if (ends != 0) return i + static_cast<std::size_t>(std::countr_zero(ends)) / 8;
  }
  for (; i < bytes.size(); ++i)
    if (bytes[i] == '\r' || bytes[i] == '\n') return i;
  return bytes.size();
}

}  // namespace

std::string_view FirstWord(std::string_view line) {
  if (line.empty() || line[0] == ' ') return {};
  return line.substr(0, line.find(' '));
}

std::uint64_t NameKey(std::string_view name) {
  // Every name of a long list is keyed: its letters are folded by table.
  static const std::array<unsigned char, 256> upper = [] {
    std::array<unsigned char, 256> table{};
    for (int ch = 0; ch < 256; ++ch) table[ch] = UpperCp866(static_cast<unsigned char>(ch));
    return table;
  }();
  // The upper-cased bytes taken eight at a time, each word folded in by one
  // multiplication: the letters of a word are looked up side by side, not
  // one after another as a byte-wise hash would chain them. The set mixes
  // the key again before it uses any of its bits.
  std::uint64_t key = 0x9E3779B97F4A7C15ull ^ name.size();
  for (std::size_t i = 0; i < name.size(); i += 8) {
    const std::size_t take = std::min<std::size_t>(8, name.size() - i);
    std::uint64_t word = 0;
    for (std::size_t j = 0; j < take; ++j)
      word |= std::uint64_t{upper[static_cast<unsigned char>(name[i + j])]} << (8 * j);
    key = (key ^ word) * 0xFF51AFD7ED558CCDull;
    key ^= key >> 29;
  }
  return key;
}

std::uint64_t NameKeySet::Mixed(std::uint64_t key) {
  // As splitmix64 ends.
  key = (key ^ (key >> 30)) * 0xbf58476d1ce4e5b9ull;
  key = (key ^ (key >> 27)) * 0x94d049bb133111ebull;
  return key ^ (key >> 31);
}

std::size_t NameKeySet::FirstSlot(std::uint32_t stored) const {
  // The stored bits scaled to the table: a doubled table keeps the order.
  return static_cast<std::size_t>((std::uint64_t{stored} * slots_.size()) >> 32);
}

void NameKeySet::Insert(std::uint64_t key) {
  // Kept at most half full, so that probes stay short.
  if (2 * (count_ + 1) > slots_.size()) Resize(slots_.empty() ? 64 : slots_.size() * 2);
  if (Place(Stored(Mixed(key)))) ++count_;
}

void NameKeySet::InsertMany(const std::vector<std::uint64_t>& keys) {
  if (2 * (count_ + keys.size()) > slots_.size()) Reserve(count_ + keys.size());
  // A large list's table is bigger than the processor's nearer caches:
  // each key's slot is fetched a few keys ahead of its placing, so that
  // the waits for memory overlap instead of following one another.
  constexpr std::size_t kAhead = 8;
  std::uint32_t stored[kAhead];
  for (std::size_t i = 0; i < keys.size() + kAhead; ++i) {
    if (i >= kAhead && Place(stored[i % kAhead])) ++count_;
    if (i < keys.size()) {
      stored[i % kAhead] = Stored(Mixed(keys[i]));
      __builtin_prefetch(&slots_[FirstSlot(stored[i % kAhead])], 1);
    }
  }
}

bool NameKeySet::Place(std::uint32_t stored) {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = FirstSlot(stored);; i = (i + 1) & mask) {
    if (slots_[i] == stored) return false;
    if (slots_[i] == 0) {
      slots_[i] = stored;
      return true;
    }
  }
}

bool NameKeySet::Contains(std::uint64_t key) const {
  if (slots_.empty()) return false;
  const std::uint32_t stored = Stored(Mixed(key));
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = FirstSlot(stored);; i = (i + 1) & mask) {
    if (slots_[i] == stored) return true;
    if (slots_[i] == 0) return false;
  }
}

void NameKeySet::Reserve(std::size_t count) {
  std::size_t slots = 64;
  while (slots < 2 * count) slots *= 2;
  if (slots > slots_.size()) Resize(slots);
}

void NameKeySet::Resize(std::size_t slots) {
  std::vector<std::uint32_t> old = std::move(slots_);
  slots_.assign(slots, 0);
  for (std::uint32_t stored : old)
    if (stored != 0) Place(stored);
}

bool ListIndex::MayList(std::string_view name) const { return keys.Contains(NameKey(name)); }

bool ListLineSplitter::Take(std::string_view bytes) {
  if (ended_) return true;
  const char* z = static_cast<const char*>(std::memchr(bytes.data(), kCtrlZByte, bytes.size()));
  if (z != nullptr) {
    bytes = bytes.substr(0, static_cast<std::size_t>(z - bytes.data()));
    ended_ = true;
  }
  std::size_t start = 0;
  if (after_cr_ && !bytes.empty()) {
    after_cr_ = false;
    if (bytes[0] == '\n')
      start = 1;
    else
      lone_end_ = true;
  }
  for (std::size_t i = start; i < bytes.size(); ++i) {
    i = NextLineEnd(bytes, i);
    if (i == bytes.size()) break;
    const char ch = bytes[i];
    std::string_view line = bytes.substr(start, i - start);
    if (!carry_.empty()) {
      carry_.append(line);
      line = carry_;
    }
    if (!sink_(line)) return false;
    carry_.clear();
    line_open_ = false;
    if (ch == '\n') {
      saw_lf_ = true;
      lone_end_ = true;
    } else {
      saw_cr_ = true;
      if (i + 1 == bytes.size())
        after_cr_ = true;
      else if (bytes[i + 1] == '\n')
        ++i;
      else
        lone_end_ = true;
    }
    start = i + 1;
  }
  if (start < bytes.size()) {
    carry_.append(bytes.substr(start));
    line_open_ = true;
  }
  return true;
}

bool ListLineSplitter::Finish() {
  // A CR as the very last byte of the text ended its line alone.
  if (after_cr_) lone_end_ = true;
  after_cr_ = false;
  last_line_open_ = line_open_;
  if (!line_open_) return true;
  line_open_ = false;
  const bool taken = sink_(carry_);
  carry_.clear();
  return taken;
}

void ListLineSplitter::DescribeForm(ListIndex& index) const {
  index.lf_only = saw_lf_ && !saw_cr_;
  // In an LF list every line end is a lone LF; elsewhere each must be CR LF.
  index.rewritten_form = !ended_ && (index.lf_only || !lone_end_);
  index.last_line_open = last_line_open_;
}

bool ScanList(Dos& dos, DosHandle handle, std::int64_t size, ListIndex& index) {
  index = ListIndex();
  // Most entries, with their continuation lines, take more than this.
  constexpr std::int64_t kBytesPerEntry = 64;
  index.keys.Reserve(static_cast<std::size_t>(std::max<std::int64_t>(size, 0) / kBytesPerEntry));
  // The keys of a block's names go into the table together.
  std::vector<std::uint64_t> keys;
  ListLineSplitter splitter([&keys](std::string_view line) {
    const std::string_view word = FirstWord(line);
    if (!word.empty()) keys.push_back(NameKey(word));
    return true;
  });
  std::vector<char> block(kScanBlock);
  std::int64_t offset = 0;
  for (;;) {
    std::size_t got = 0;
    if (dos.ReadFileAt(handle, offset, block.data(), block.size(), got) != kDosOk) return false;
    if (got == 0) break;
    offset += static_cast<std::int64_t>(got);
    splitter.Take(std::string_view(block.data(), got));
    index.keys.InsertMany(keys);
    keys.clear();
  }
  splitter.Finish();
  index.keys.InsertMany(keys);
  splitter.DescribeForm(index);
  index.size = offset;
  return true;
}
