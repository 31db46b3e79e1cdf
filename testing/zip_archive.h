// ZIP archives built in memory for the tests: each entry stored or
// deflated, with its headers as a ZIP tool writes them, and switches to
// write them wrong.
#ifndef KORVEN_TESTING_ZIP_ARCHIVE_H_
#define KORVEN_TESTING_ZIP_ARCHIVE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "bbs/zip_diz.h"

struct ZipTestEntry {
  std::string name;
  std::string data;
  bool deflate = true;
  std::uint16_t flags = 0;        // bit 0: encrypted
  std::uint16_t method = 0xffff;  // written in place of stored or deflated when set
  // Written in place of the true sizes in the central directory when set.
  std::int64_t declared_size = -1;
  std::int64_t declared_crc = -1;
};

// The archive's bytes: local headers and data, the central directory, the
// end record with comment. zip64: the directory's sizes and offsets in
// ZIP64 extra fields and a ZIP64 end record, as tools write archives past
// 4 GiB.
std::string BuildZip(const std::vector<ZipTestEntry>& entries, const std::string& comment = "",
                     bool zip64 = false);

// Reads of bytes, counted in bytes_read when given.
ReadAtFunction ReadFromBytes(const std::string& bytes, std::int64_t* bytes_read = nullptr);

#endif  // KORVEN_TESTING_ZIP_ARCHIVE_H_
