// FILE_ID.DIZ out of a ZIP archive, read as an unzip tool would find it but
// touching only the archive's central directory and the one entry: never
// the rest of the archive, never anything written. Every size the archive
// declares is held to a bound before it is trusted, so a damaged or
// hostile archive costs a few reads and is refused.
#ifndef KORVEN_BBS_ZIP_DIZ_H_
#define KORVEN_BBS_ZIP_DIZ_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// The most a FILE_ID.DIZ may hold, declared or inflated: ten lines of 45
// characters need less than 1 KiB, and text beyond this bound is no
// description but a bomb.
constexpr std::size_t kMaxDizBytes = 64 * 1024;
// The largest central directory looked through (about half a million
// entries): more is no archive a fileecho carries.
constexpr std::int64_t kMaxCentralDirectoryBytes = 32 * 1024 * 1024;

enum class DizStatus {
  kFound,        // text holds the entry's bytes, its CRC checked
  kNotAZip,      // no ZIP signature at the start or the end
  kNoDiz,        // a sound archive without FILE_ID.DIZ at its root
  kDamaged,      // a directory, header or deflate stream that does not hold together
  kEncrypted,    // the entry is encrypted
  kUnsupported,  // compressed otherwise than stored or deflated, or split over disks
  kTooLarge,     // the entry or the directory is beyond its bound
  kUnreadable,   // the host refused a read
};

// Reads up to count bytes at offset into buffer: how many it read (fewer
// only at the end), or -1 when the host refused.
using ReadAtFunction =
    std::function<std::int64_t(std::int64_t offset, void* buffer, std::size_t count)>;

struct DizRead {
  DizStatus status = DizStatus::kNotAZip;
  std::string text;  // the entry's bytes, for kFound
};

// Looks for FILE_ID.DIZ (letter case ignored) at the root of the ZIP
// archive of size bytes that read_at reads. Entries in a folder, with ".."
// or an absolute path are passed over. The first root entry of that name
// counts.
DizRead ReadZipDiz(const ReadAtFunction& read_at, std::int64_t size);

#endif  // KORVEN_BBS_ZIP_DIZ_H_
