#include "dos/dos_file.h"

#include <algorithm>
#include <array>
#include <cstdint>

DosStatus DosFile::OpenOrCreateForAppend(const std::string& path) {
  Close();
  DosStatus status = dos_->OpenOrCreateAppending(path, handle_);
  if (status != kDosOk) return status;
  status = SeekPastText();
  // A file that could not be positioned at its end is not written at all,
  // rather than over its beginning.
  if (status != kDosOk) Close();
  return status;
}

DosStatus DosFile::SeekPastText() {
  std::int64_t end = 0;
  const DosStatus status = CutEndOfText(-1, end);
  return status != kDosOk ? status : dos_->SeekFile(handle_, end);
}

DosStatus DosFile::CutEndOfText(std::int64_t known_end, std::int64_t& end) {
  constexpr std::int64_t kTailWindow = 128;
  DosStatus status = kDosOk;
  std::int64_t size = 0;
  status = dos_->FileSize(handle_, size);
  if (status != kDosOk) return status;
  end = size;
  if (size == known_end) return kDosOk;
  std::int64_t tail_start = std::max<std::int64_t>(0, size - kTailWindow);
  std::array<char, kTailWindow> tail{};
  std::size_t got = 0;
  status = dos_->SeekFile(handle_, tail_start);
  if (status == kDosOk) status = dos_->ReadFile(handle_, tail.data(), tail.size(), got);
  if (status != kDosOk) return status;
  auto ctrl_z = std::find(tail.begin(), tail.begin() + static_cast<std::ptrdiff_t>(got), '\x1a');
  if (ctrl_z != tail.begin() + static_cast<std::ptrdiff_t>(got)) {
    end = tail_start + (ctrl_z - tail.begin());
    status = dos_->TruncateFile(handle_, end);
  }
  return status;
}
