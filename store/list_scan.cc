#include "store/list_scan.h"

#include <cstring>
#include <vector>

#include "dos/text.h"

namespace {

constexpr std::size_t kScanBlock = 64 * 1024;
constexpr char kCtrlZByte = '\x1a';

}  // namespace

std::string_view FirstWord(std::string_view line) {
  if (line.empty() || line[0] == ' ') return {};
  return line.substr(0, line.find(' '));
}

bool ListIndex::Lists(const std::string& name) const {
  return names.find(UpperCp866(name)) != names.end();
}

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
    if (bytes[0] == '\n') start = 1;
    else lone_end_ = true;
  }
  for (std::size_t i = start; i < bytes.size(); ++i) {
    const char ch = bytes[i];
    if (ch != '\r' && ch != '\n') continue;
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
      if (i + 1 == bytes.size()) after_cr_ = true;
      else if (bytes[i + 1] == '\n') ++i;
      else lone_end_ = true;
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

bool ScanList(Dos& dos, DosHandle handle, ListIndex& index) {
  index = ListIndex();
  ListLineSplitter splitter([&index](std::string_view line) {
    const std::string_view word = FirstWord(line);
    if (!word.empty()) index.names.insert(UpperCp866(word));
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
  }
  splitter.Finish();
  splitter.DescribeForm(index);
  index.size = offset;
  return true;
}
