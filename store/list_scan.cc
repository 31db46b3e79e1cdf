#include "store/list_scan.h"

#include <vector>

#include "dos/dos_file.h"
#include "dos/text.h"
#include "dos/text_file.h"

namespace {

constexpr std::size_t kScanBlock = 64 * 1024;

// Follows the bytes of a list line by line: whether they are in the form the
// rewrite writes, and whether a line's first word names the wanted file. The
// word is compared as it comes, so a long list costs no text per line.
class ListScanner {
 public:
  explicit ListScanner(const std::string& name) : wanted_(UpperCp866(name)) {}

  // False as soon as the rewrite is known to change the list.
  bool Take(char ch) {
    if (ch == kCtrlZ) return false;
    if (after_cr_) {
      if (ch != '\n') return false;  // a CR alone: the rewrite ends the line with CR LF
      after_cr_ = false;
      StartLine();
      return true;
    }
    if (ch == '\n') return false;  // a line feed alone: the rewrite adds its CR
    if (ch == '\r') {
      after_cr_ = true;
      return true;
    }
    at_line_start_ = false;
    if (!in_first_word_) return true;
    if (ch == ' ') {
      in_first_word_ = false;
      return !(word_length_ > 0 && word_length_ == wanted_.size() && word_matches_);
    }
    if (word_length_ >= wanted_.size() ||
        UpperCp866(static_cast<unsigned char>(ch)) !=
            static_cast<unsigned char>(wanted_[word_length_]))
      word_matches_ = false;
    ++word_length_;
    return true;
  }
  // The rewrite ends every line, the last one included, with CR LF.
  bool EndsCleanly() const { return at_line_start_ && !after_cr_; }

 private:
  void StartLine() {
    at_line_start_ = true;
    in_first_word_ = true;
    word_length_ = 0;
    word_matches_ = true;
  }

  const std::string wanted_;
  std::size_t word_length_ = 0;
  bool word_matches_ = true;
  bool in_first_word_ = true;
  bool at_line_start_ = true;
  bool after_cr_ = false;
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
    if (got == 0) break;
    for (std::size_t i = 0; i < got; ++i)
      if (!scanner.Take(block[i])) return true;
  }
  return !scanner.EndsCleanly();
}
