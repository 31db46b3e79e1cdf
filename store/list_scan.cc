#include "store/list_scan.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "dos/dos_file.h"
#include "dos/text.h"
#include "dos/text_file.h"

namespace {

constexpr std::size_t kScanBlock = 64 * 1024;

// Judges the lines of a list as they come: every one must end with CR LF,
// and none may begin with the wanted file's name as its first word.
class ListScanner {
 public:
  explicit ListScanner(const std::string& name)
      : wanted_(UpperCp866(name)), comparable_(wanted_.find(' ') == std::string::npos) {}

  // False as soon as the rewrite is known to change the list.
  bool Take(std::string_view text) {
    if (std::memchr(text.data(), kCtrlZ, text.size()) != nullptr) return false;
    std::size_t start = 0;
    while (start < text.size()) {
      const void* found = std::memchr(text.data() + start, '\n', text.size() - start);
      if (found == nullptr) {
        carry_.append(text.substr(start));
        break;
      }
      std::size_t lf = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
      std::string_view line = text.substr(start, lf - start);
      if (!carry_.empty()) {
        carry_.append(line);
        line = carry_;
      }
      // A line feed alone gets its CR from the rewrite, and a CR alone ends a
      // line there.
      if (line.empty() || line.back() != '\r') return false;
      line.remove_suffix(1);
      if (std::memchr(line.data(), '\r', line.size()) != nullptr || Names(line)) return false;
      carry_.clear();
      start = lf + 1;
    }
    return true;
  }
  // The last line, too, was ended.
  bool Finished() const { return carry_.empty(); }

 private:
  // The first word is the text before the line's first space.
  bool Names(std::string_view line) const {
    if (!comparable_ || line.size() <= wanted_.size() || line[wanted_.size()] != ' ')
      return false;
    for (std::size_t i = 0; i < wanted_.size(); ++i)
      if (UpperCp866(static_cast<unsigned char>(line[i])) != static_cast<unsigned char>(wanted_[i]))
        return false;
    return !wanted_.empty();
  }

  const std::string wanted_;
  // A name with a space in it can never be a first word.
  const bool comparable_;
  std::string carry_;  // the start of a line that runs on into the next block
};

}  // namespace

bool RewriteWouldChangeList(Dos& dos, const std::string& path, const std::string& name) {
  DosFile list(dos);
  if (list.Open(path, OpenMode::kRead) != kDosOk) return true;
  ListScanner scanner(name);
  std::vector<char> block(kScanBlock);
  for (;;) {
    std::size_t got = 0;
    if (dos.ReadFile(list.handle(), block.data(), block.size(), got) != kDosOk) return true;
    if (got == 0) return !scanner.Finished();
    if (!scanner.Take(std::string_view(block.data(), got))) return true;
  }
}
