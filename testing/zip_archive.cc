/*
 * Assembles a ZIP archive in a string and serves such bytes through a read callback. BuildZip
 * passes over the entries once, appending each local header and its data to the archive while
 * collecting the central directory in a second string. The directory can only follow the last
 * entry's data, and the end records come after it because they hold its offset and size. Integers
 * go through the Put functions, which fix the byte order.
 */
#include "testing/zip_archive.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

// Low byte first whatever the host's order, as ZIP requires: 0x1234 becomes 34 12. Put32 and Put64
// rest on this.
void Put16(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value & 0xff);
  out += static_cast<char>((value >> 8) & 0xff);
}
void Put32(std::string& out, std::uint32_t value) {
  Put16(out, value & 0xffff);
  Put16(out, value >> 16);
}
void Put64(std::string& out, std::uint64_t value) {
  Put32(out, static_cast<std::uint32_t>(value));
  Put32(out, static_cast<std::uint32_t>(value >> 32));
}

// In a 32-bit directory field, this value sends the reader to the ZIP64 record for the real
// number.
constexpr std::uint32_t kInZip64 = 0xffffffff;

std::string Deflated(const std::string& data) {
  z_stream stream{};
  // Negative window bits give a raw deflate stream; a zlib header and trailer would not belong in
  // a ZIP entry.
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  // One call is enough, since deflateBound sized the output for the worst case; avail_out is then
  // the unused tail to cut off.
  deflate(&stream, Z_FINISH);
  out.resize(out.size() - stream.avail_out);
  deflateEnd(&stream);
  return out;
}

}  // namespace

std::string BuildZip(const std::vector<ZipTestEntry>& entries, const std::string& comment,
                     bool zip64) {
  std::string archive, directory;
  for (const ZipTestEntry& entry : entries) {
    const std::string stored = entry.deflate ? Deflated(entry.data) : entry.data;
    // An explicit method changes only the label: the data is still deflated or stored as
    // entry.deflate says.
    const std::uint16_t method = entry.method != 0xffff ? entry.method : entry.deflate ? 8 : 0;
    // Taken over the data before compression. Any negative declared value means "compute it", so 0
    // can be declared; a declared value goes into the local header as well as the directory.
    const std::uint32_t crc = entry.declared_crc >= 0
                                  ? static_cast<std::uint32_t>(entry.declared_crc)
                                  : static_cast<std::uint32_t>(
                                        crc32(0L, reinterpret_cast<const Bytef*>(entry.data.data()),
                                              static_cast<uInt>(entry.data.size())));
    const std::uint32_t size = entry.declared_size >= 0
                                   ? static_cast<std::uint32_t>(entry.declared_size)
                                   : static_cast<std::uint32_t>(entry.data.size());
    // Taken before the header is appended, so it points at the header. A first entry named "a"
    // with 5 stored bytes takes 30 + 1 + 5, which puts the second at 36.
    const std::uint32_t offset = static_cast<std::uint32_t>(archive.size());
    Put32(archive, 0x04034b50);
    Put16(archive, 20);
    Put16(archive, entry.flags);
    Put16(archive, method);
    Put32(archive, 0);  // time and date
    Put32(archive, crc);
    Put32(archive, static_cast<std::uint32_t>(stored.size()));
    Put32(archive, size);
    Put16(archive, static_cast<std::uint32_t>(entry.name.size()));
    Put16(archive, 0);
    archive += entry.name + stored;

    Put32(directory, 0x02014b50);
    Put16(directory, 20);
    Put16(directory, 20);
    Put16(directory, entry.flags);
    Put16(directory, method);
    Put32(directory, 0);
    Put32(directory, crc);
    Put32(directory, zip64 ? kInZip64 : static_cast<std::uint32_t>(stored.size()));
    Put32(directory, zip64 ? kInZip64 : size);
    Put16(directory, static_cast<std::uint32_t>(entry.name.size()));
    // Four bytes of tag and length, then three 8-byte values.
    Put16(directory, zip64 ? 4 + 24 : 0);  // extra
    Put16(directory, 0);                   // comment
    Put16(directory, 0);                   // disk
    Put16(directory, 0);                   // internal attributes
    Put32(directory, 0);                   // external attributes
    Put32(directory, zip64 ? kInZip64 : offset);
    directory += entry.name;
    if (zip64) {
      Put16(directory, 0x0001);
      Put16(directory, 24);
      // The order is fixed: uncompressed size, compressed size, offset, one for each directory
      // field set to kInZip64.
      Put64(directory, size);
      Put64(directory, stored.size());
      Put64(directory, offset);
    }
  }
  const std::uint32_t directory_offset = static_cast<std::uint32_t>(archive.size());
  archive += directory;
  if (zip64) {
    const std::uint64_t end_offset = archive.size();
    Put32(archive, 0x06064b50);
    // Two 2-byte versions, two 4-byte disk numbers and four 8-byte values: 4 + 8 + 32 = 44.
    Put64(archive, 44);  // the record's size after this field
    Put16(archive, 45);
    Put16(archive, 45);
    Put32(archive, 0);  // this disk
    Put32(archive, 0);  // the directory's disk
    Put64(archive, entries.size());
    Put64(archive, entries.size());
    Put64(archive, directory.size());
    Put64(archive, directory_offset);
    // The locator is 20 bytes long and directly precedes the ordinary end record, where readers
    // look for it to find end_offset.
    Put32(archive, 0x07064b50);
    Put32(archive, 0);
    Put64(archive, end_offset);
    Put32(archive, 1);  // disks
  }
  Put32(archive, 0x06054b50);
  Put16(archive, 0);
  Put16(archive, 0);
  Put16(archive, zip64 ? 0xffff : static_cast<std::uint32_t>(entries.size()));
  Put16(archive, zip64 ? 0xffff : static_cast<std::uint32_t>(entries.size()));
  Put32(archive, zip64 ? kInZip64 : static_cast<std::uint32_t>(directory.size()));
  Put32(archive, zip64 ? kInZip64 : directory_offset);
  Put16(archive, static_cast<std::uint32_t>(comment.size()));
  archive += comment;
  return archive;
}

// The callback holds references, so bytes and the counter must outlive it. Reads are cut at the
// end: 4 bytes asked at offset 8 of 10 give 2, and a negative offset or one past the end gives 0
// and leaves the counter alone.
ReadAtFunction ReadFromBytes(const std::string& bytes, std::int64_t* bytes_read) {
  return [&bytes, bytes_read](std::int64_t offset, void* buffer, std::size_t count) {
    if (offset < 0 || static_cast<std::size_t>(offset) > bytes.size()) return std::int64_t{0};
    const std::size_t got = std::min(count, bytes.size() - static_cast<std::size_t>(offset));
    std::memcpy(buffer, bytes.data() + offset, got);
    if (bytes_read != nullptr) *bytes_read += static_cast<std::int64_t>(got);
    return static_cast<std::int64_t>(got);
  };
}
