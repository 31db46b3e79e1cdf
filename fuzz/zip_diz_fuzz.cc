// FILE_ID.DIZ out of any bytes taken for a ZIP archive: never a read out
// of the archive's bounds, never more than the bound on a DIZ, and lines
// that a list entry can take. Input: the archive's bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bbs/diz_text.h"
#include "bbs/zip_diz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::int64_t archive_size = static_cast<std::int64_t>(size);
  std::int64_t bytes_read = 0;
  const ReadAtFunction read_at = [&](std::int64_t offset, void* buffer, std::size_t count) {
    if (offset < 0 || offset > archive_size) std::abort();
    const std::size_t got = std::min(count, size - static_cast<std::size_t>(offset));
    if (got > 0) std::memcpy(buffer, data + offset, got);
    bytes_read += static_cast<std::int64_t>(got);
    return static_cast<std::int64_t>(got);
  };
  const DizRead read = ReadZipDiz(read_at, archive_size);
  if (read.status != DizStatus::kFound && !read.text.empty()) std::abort();
  if (read.text.size() > kMaxDizBytes) std::abort();
  const std::vector<std::string> lines = DizLines(read.text);
  if (lines.size() > kMaxDizLines) std::abort();
  for (const std::string& line : lines) {
    if (line.size() > kMaxDizLineLength) std::abort();
    for (const char ch : line)
      if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) std::abort();
  }
  if (!lines.empty() && (lines.front().empty() || lines.back().empty())) std::abort();
  return 0;
}
