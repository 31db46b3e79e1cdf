#include "bbs/zip_diz.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace {

constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr std::uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;

constexpr std::size_t kEndSize = 22;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kMaxCommentSize = 0xffff;
constexpr std::uint16_t kZip64ExtraId = 0x0001;

constexpr std::uint16_t kFlagEncrypted = 0x0001;
constexpr std::uint16_t kFlagStrongEncryption = 0x0040;
constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint16_t kMethodDeflated = 8;

// A deflate stream is never much longer than what it holds: stored blocks
// add five bytes per 64 KiB.
constexpr std::uint64_t kMaxCompressedDizBytes = kMaxDizBytes + 1024;

// The directory is read through this window, a block at a time.
constexpr std::size_t kWindowBytes = 64 * 1024;

std::uint16_t Get16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t Get32(const unsigned char* p) {
  return static_cast<std::uint32_t>(Get16(p)) | (static_cast<std::uint32_t>(Get16(p + 2)) << 16);
}
std::uint64_t Get64(const unsigned char* p) {
  return static_cast<std::uint64_t>(Get32(p)) | (static_cast<std::uint64_t>(Get32(p + 4)) << 32);
}

// Reads of the archive, each either whole or failed with its reason.
class Archive {
 public:
  Archive(const ReadAtFunction& read_at, std::int64_t size) : read_at_(read_at), size_(size) {}
  std::int64_t size() const { return size_; }
  // The count bytes at offset, all of them; kDamaged when the archive ends
  // first, kUnreadable when the host refused.
  std::optional<DizStatus> Read(std::uint64_t offset, void* buffer, std::size_t count) {
    if (offset > static_cast<std::uint64_t>(size_) ||
        count > static_cast<std::uint64_t>(size_) - offset)
      return DizStatus::kDamaged;
    const std::int64_t got = read_at_(static_cast<std::int64_t>(offset), buffer, count);
    if (got < 0) return DizStatus::kUnreadable;
    if (static_cast<std::size_t>(got) != count) return DizStatus::kDamaged;
    return std::nullopt;
  }

 private:
  const ReadAtFunction& read_at_;
  std::int64_t size_;
};

// Where the central directory is and how many entries it holds.
struct Directory {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint64_t entries = 0;
  std::uint64_t end = 0;  // where the records after the directory begin
};

// The ZIP64 end record that the locator before the classic one points to.
std::optional<DizStatus> ReadZip64End(Archive& archive, std::uint64_t end_offset,
                                      Directory& directory) {
  if (end_offset < kZip64LocatorSize) return DizStatus::kDamaged;
  unsigned char locator[kZip64LocatorSize];
  if (auto failed = archive.Read(end_offset - kZip64LocatorSize, locator, sizeof locator))
    return failed;
  if (Get32(locator) != kZip64LocatorSignature) return DizStatus::kDamaged;
  if (Get32(locator + 4) != 0 || Get32(locator + 16) > 1) return DizStatus::kUnsupported;
  const std::uint64_t record_offset = Get64(locator + 8);
  unsigned char record[kZip64EndSize];
  if (auto failed = archive.Read(record_offset, record, sizeof record)) return failed;
  if (Get32(record) != kZip64EndSignature) return DizStatus::kDamaged;
  if (Get32(record + 16) != 0 || Get32(record + 20) != 0) return DizStatus::kUnsupported;
  directory.entries = Get64(record + 32);
  directory.size = Get64(record + 40);
  directory.offset = Get64(record + 48);
  directory.end = record_offset;
  return std::nullopt;
}

// Finds the end record in the archive's last 64 KiB and what it says of
// the directory. kNotAZip when there is none.
std::optional<DizStatus> FindDirectory(Archive& archive, Directory& directory) {
  const std::uint64_t size = static_cast<std::uint64_t>(archive.size());
  if (size < kEndSize) return DizStatus::kNotAZip;
  const std::size_t tail_size =
      static_cast<std::size_t>(std::min<std::uint64_t>(size, kEndSize + kMaxCommentSize));
  std::vector<unsigned char> tail(tail_size);
  const std::uint64_t tail_offset = size - tail_size;
  if (auto failed = archive.Read(tail_offset, tail.data(), tail.size())) return failed;
  // The last signature whose comment fits in what follows it.
  for (std::size_t at = tail_size - kEndSize + 1; at-- > 0;) {
    const unsigned char* end = tail.data() + at;
    if (Get32(end) != kEndSignature || at + kEndSize + Get16(end + 20) > tail_size) continue;
    const std::uint64_t end_offset = tail_offset + at;
    if (Get16(end + 4) != 0 || Get16(end + 6) != 0) return DizStatus::kUnsupported;
    directory.entries = Get16(end + 10);
    directory.size = Get32(end + 12);
    directory.offset = Get32(end + 16);
    directory.end = end_offset;
    if (directory.entries == 0xffff || directory.size == 0xffffffff ||
        directory.offset == 0xffffffff)
      return ReadZip64End(archive, end_offset, directory);
    return std::nullopt;
  }
  return DizStatus::kNotAZip;
}

// The directory's bytes, read through a window of a block at a time.
class DirectoryReader {
 public:
  DirectoryReader(Archive& archive, const Directory& directory)
      : archive_(archive), start_(directory.offset), size_(directory.size) {}
  // count bytes at position (from the directory's start) into out, which
  // stays valid until the next call; kDamaged past the directory's end.
  std::optional<DizStatus> Get(std::uint64_t position, std::size_t count,
                               const unsigned char*& out) {
    if (position > size_ || count > size_ - position) return DizStatus::kDamaged;
    if (position < window_start_ || position + count > window_start_ + window_.size()) {
      const std::size_t want = static_cast<std::size_t>(
          std::min<std::uint64_t>(std::max(count, kWindowBytes), size_ - position));
      window_.resize(want);
      window_start_ = position;
      if (auto failed = archive_.Read(start_ + position, window_.data(), want)) {
        window_.clear();
        return failed;
      }
    }
    out = window_.data() + (position - window_start_);
    return std::nullopt;
  }

 private:
  Archive& archive_;
  std::uint64_t start_;
  std::uint64_t size_;
  std::uint64_t window_start_ = 0;
  std::vector<unsigned char> window_;
};

bool IsDizName(std::string_view name) {
  constexpr std::string_view kDiz = "FILE_ID.DIZ";
  if (name.size() != kDiz.size()) return false;
  for (std::size_t k = 0; k < kDiz.size(); ++k) {
    char ch = name[k];
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    if (ch != kDiz[k]) return false;
  }
  return true;
}

// What the directory says of the entry found.
struct Entry {
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressed = 0;
  std::uint64_t uncompressed = 0;
  std::uint64_t local_offset = 0;
};

// The ZIP64 extra field's values replace the fields the header marks so,
// in their fixed order.
std::optional<DizStatus> ApplyZip64Extra(const unsigned char* extra, std::size_t size,
                                         Entry& entry) {
  for (std::size_t at = 0; at + 4 <= size;) {
    const std::uint16_t id = Get16(extra + at);
    const std::size_t length = Get16(extra + at + 2);
    at += 4;
    if (length > size - at) return DizStatus::kDamaged;
    if (id == kZip64ExtraId) {
      std::size_t field = at;
      for (std::uint64_t* value : {&entry.uncompressed, &entry.compressed, &entry.local_offset}) {
        if (*value != 0xffffffff) continue;
        if (field + 8 > at + length) return DizStatus::kDamaged;
        *value = Get64(extra + field);
        field += 8;
      }
      return std::nullopt;
    }
    at += length;
  }
  return entry.compressed == 0xffffffff || entry.uncompressed == 0xffffffff ||
                 entry.local_offset == 0xffffffff
             ? std::optional<DizStatus>(DizStatus::kDamaged)
             : std::nullopt;
}

// Walks the directory to the first root entry named FILE_ID.DIZ.
std::optional<DizStatus> FindDizEntry(Archive& archive, const Directory& directory, Entry& entry) {
  DirectoryReader reader(archive, directory);
  std::uint64_t position = 0;
  for (std::uint64_t k = 0; k < directory.entries; ++k) {
    const unsigned char* header = nullptr;
    if (auto failed = reader.Get(position, kCentralHeaderSize, header)) return failed;
    if (Get32(header) != kCentralHeaderSignature) return DizStatus::kDamaged;
    const std::size_t name_size = Get16(header + 28);
    const std::size_t extra_size = Get16(header + 30);
    const std::size_t comment_size = Get16(header + 32);
    Entry found;
    found.flags = Get16(header + 8);
    found.method = Get16(header + 10);
    found.crc = Get32(header + 16);
    found.compressed = Get32(header + 20);
    found.uncompressed = Get32(header + 24);
    found.local_offset = Get32(header + 42);
    const std::uint64_t name_position = position + kCentralHeaderSize;
    position = name_position + name_size + extra_size + comment_size;
    const unsigned char* name = nullptr;
    if (auto failed = reader.Get(name_position, name_size + extra_size, name)) return failed;
    if (!IsDizName(std::string_view(reinterpret_cast<const char*>(name), name_size))) continue;
    if (auto failed = ApplyZip64Extra(name + name_size, extra_size, found)) return failed;
    entry = found;
    return std::nullopt;
  }
  return DizStatus::kNoDiz;
}

// Inflates the raw deflate stream compressed into text, which may grow
// to limit bytes and no further.
std::optional<DizStatus> Inflate(const std::vector<unsigned char>& compressed, std::size_t limit,
                                 std::string& text) {
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return DizStatus::kUnreadable;
  // One byte of room past the limit tells a stream that would go on.
  text.assign(limit + 1, '\0');
  stream.next_in = const_cast<Bytef*>(compressed.data());
  stream.avail_in = static_cast<uInt>(compressed.size());
  stream.next_out = reinterpret_cast<Bytef*>(text.data());
  stream.avail_out = static_cast<uInt>(text.size());
  const int result = inflate(&stream, Z_FINISH);
  const std::size_t produced = text.size() - stream.avail_out;
  inflateEnd(&stream);
  if (produced > limit) return DizStatus::kTooLarge;
  if (result != Z_STREAM_END) return DizStatus::kDamaged;
  text.resize(produced);
  return std::nullopt;
}

// Reads the entry's data behind its local header and checks it whole.
std::optional<DizStatus> ReadEntry(Archive& archive, const Directory& directory, const Entry& entry,
                                   std::string& text) {
  if ((entry.flags & (kFlagEncrypted | kFlagStrongEncryption)) != 0) return DizStatus::kEncrypted;
  if (entry.method != kMethodStored && entry.method != kMethodDeflated)
    return DizStatus::kUnsupported;
  if (entry.uncompressed > kMaxDizBytes || entry.compressed > kMaxCompressedDizBytes)
    return DizStatus::kTooLarge;
  unsigned char local[kLocalHeaderSize];
  if (auto failed = archive.Read(entry.local_offset, local, sizeof local)) return failed;
  if (Get32(local) != kLocalHeaderSignature) return DizStatus::kDamaged;
  const std::uint64_t data_offset =
      entry.local_offset + kLocalHeaderSize + Get16(local + 26) + Get16(local + 28);
  // The data lies before the directory, never inside it or past it.
  if (data_offset + entry.compressed > std::min(directory.offset, directory.end))
    return DizStatus::kDamaged;
  std::vector<unsigned char> data(static_cast<std::size_t>(entry.compressed));
  if (auto failed = archive.Read(data_offset, data.data(), data.size())) return failed;
  const std::size_t declared = static_cast<std::size_t>(entry.uncompressed);
  if (entry.method == kMethodStored) {
    if (entry.compressed != entry.uncompressed) return DizStatus::kDamaged;
    text.assign(data.begin(), data.end());
  } else if (auto failed = Inflate(data, declared, text)) {
    return failed;
  }
  if (text.size() != declared) return DizStatus::kDamaged;
  const uLong crc =
      crc32(0L, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
  if (crc != entry.crc) return DizStatus::kDamaged;
  return std::nullopt;
}

}  // namespace

DizRead ReadZipDiz(const ReadAtFunction& read_at, std::int64_t size) {
  DizRead result;
  Archive archive(read_at, size);
  Directory directory;
  if (auto failed = FindDirectory(archive, directory)) {
    result.status = *failed;
    return result;
  }
  if (directory.offset > directory.end || directory.size > directory.end - directory.offset) {
    result.status = DizStatus::kDamaged;
    return result;
  }
  if (directory.size > static_cast<std::uint64_t>(kMaxCentralDirectoryBytes)) {
    result.status = DizStatus::kTooLarge;
    return result;
  }
  Entry entry;
  if (auto failed = FindDizEntry(archive, directory, entry)) {
    result.status = *failed;
    return result;
  }
  if (auto failed = ReadEntry(archive, directory, entry, result.text)) {
    result.status = *failed;
    result.text.clear();
    return result;
  }
  result.status = DizStatus::kFound;
  return result;
}
