#include "store/list_scan.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "dos/dos_file.h"
#include "dos/text.h"
#include "dos/text_file.h"

namespace {

constexpr std::size_t kScanBlock = 64 * 1024;

bool SameUpper(std::string_view text, std::string_view upper) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (UpperCp866(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(upper[i]))
      return false;
  return true;
}

// Whether one line (without its CR LF) would come out of the rewrite as it
// is: it holds no other line end, and its first word does not name the file.
bool LineStays(std::string_view line, std::string_view wanted) {
  if (line.find_first_of("\r\n") != std::string_view::npos) return false;
  if (line.empty() || line.front() == ' ') return true;
  std::size_t space = line.find(' ');
  return space == std::string_view::npos || space != wanted.size() ||
         !SameUpper(line.substr(0, space), wanted);
}

}  // namespace

bool RewriteWouldChangeList(Dos& dos, const std::string& path, const std::string& name) {
  DosFile list(dos);
  if (list.Open(path, OpenMode::kRead) != kDosOk) return true;
  const std::string wanted = UpperCp866(name);
  std::vector<char> block(kScanBlock);
  // The start of a line that runs on into the next block.
  std::string carry;
  for (;;) {
    std::size_t got = 0;
    if (dos.ReadFile(list.handle(), block.data(), block.size(), got) != kDosOk) return true;
    if (got == 0) break;
    if (std::memchr(block.data(), kCtrlZ, got) != nullptr) return true;
    std::string_view text(block.data(), got);
    std::size_t start = 0;
    if (!carry.empty()) {
      // Judge the line that began in the block before as one piece.
      std::size_t lf = text.find('\n');
      if (lf == std::string_view::npos) {
        carry.append(text);
        continue;
      }
      carry.append(text.substr(0, lf + 1));
      if (carry.size() < 2 || carry[carry.size() - 2] != '\r') return true;
      if (!LineStays(std::string_view(carry).substr(0, carry.size() - 2), wanted)) return true;
      carry.clear();
      start = lf + 1;
    }
    for (;;) {
      std::size_t cr = text.find('\r', start);
      if (cr == std::string_view::npos || cr + 1 == text.size()) break;
      // A CR alone ends a line that the rewrite ends with CR LF.
      if (text[cr + 1] != '\n') return true;
      if (!LineStays(text.substr(start, cr - start), wanted)) return true;
      start = cr + 2;
    }
    carry.assign(text.substr(start));
  }
  // The rewrite ends the last line, too, with CR LF.
  return !carry.empty();
}
