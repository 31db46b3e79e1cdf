#include "dos/text_file.h"

#include <algorithm>
#include <new>

namespace {

constexpr int kEnd = -1;

// Collects one line by the rules from a source of bytes, consuming the line
// end. Shared by the file reader and the in-memory splitter.
template <typename Source>
bool CollectLine(Source& source, std::string& line, const LineRules& rules) {
  line.clear();
  if (source.Peek() == kEnd) return false;
  for (;;) {
    int ch = source.Get();
    if (ch == kEnd) return true;
    if (ch == '\r') {
      if (source.Peek() == '\n') source.Get();
      return true;
    }
    if (ch == '\n' && rules.lf_ends_line) return true;
    if (rules.max_length == 0 || line.size() < rules.max_length)
      line.push_back(static_cast<char>(ch));
  }
}

class StringSource {
 public:
  explicit StringSource(const std::string& text) : text_(text) {}
  int Peek() const {
    if (position_ >= text_.size() || text_[position_] == kCtrlZ) return kEnd;
    return static_cast<unsigned char>(text_[position_]);
  }
  int Get() {
    int ch = Peek();
    if (ch != kEnd) ++position_;
    return ch;
  }

 private:
  const std::string& text_;
  std::size_t position_ = 0;
};

}  // namespace

bool TextReader::Fill() {
  if (at_end_) return false;
  if (position_ < filled_) return true;
  if (text_ != nullptr) {
    // The whole text is one block.
    at_end_ = data_ != nullptr || text_->empty();
    data_ = text_->data();
    filled_ = text_->size();
    position_ = 0;
    return !at_end_;
  }
  if (buffer_ == nullptr) buffer_.reset(new (std::nothrow) char[block_]);
  if (buffer_ == nullptr) {
    status_ = kDosNotEnoughMemory;
    at_end_ = true;
    return false;
  }
  std::size_t got = 0;
  DosStatus status = file_->dos().ReadFile(file_->handle(), buffer_.get(), block_, got);
  data_ = buffer_.get();
  position_ = 0;
  filled_ = status == kDosOk ? got : 0;
  if (status != kDosOk) status_ = status;
  if (copy_ != nullptr && copy_->size() + filled_ > copy_limit_) {
    std::string().swap(*copy_);
    copy_ = nullptr;
  }
  if (copy_ != nullptr) copy_->append(data_, filled_);
  if (filled_ == 0) at_end_ = true;
  return !at_end_;
}

int TextReader::Peek() {
  if (!Fill()) return kEnd;
  char ch = data_[position_];
  if (ch == kCtrlZ) {
    at_end_ = true;
    return kEnd;
  }
  return static_cast<unsigned char>(ch);
}

int TextReader::Get() {
  int ch = Peek();
  if (ch != kEnd) ++position_;
  return ch;
}

bool TextReader::ReadLine(std::string& line, const LineRules& rules) {
  // CollectLine's rules, a block's run of plain bytes at a time.
  line.clear();
  if (Peek() == kEnd) return false;
  for (;;) {
    if (!Fill()) return true;
    const char* const begin = data_ + position_;
    const char* const end = data_ + filled_;
    const char* stop = begin;
    while (stop != end && *stop != '\r' && *stop != kCtrlZ &&
           (*stop != '\n' || !rules.lf_ends_line))
      ++stop;
    const std::size_t run = static_cast<std::size_t>(stop - begin);
    const std::size_t room =
        rules.max_length == 0 ? run : rules.max_length - std::min(line.size(), rules.max_length);
    line.append(begin, std::min(run, room));
    position_ += run;
    if (stop == end) continue;
    if (*stop == kCtrlZ) {
      at_end_ = true;
      return true;
    }
    ++position_;
    if (*stop == '\r' && Peek() == '\n') ++position_;
    return true;
  }
}

std::vector<std::string> SplitTextLines(const std::string& text, const LineRules& rules) {
  StringSource source(text);
  std::vector<std::string> lines;
  std::string line;
  while (CollectLine(source, line, rules)) lines.push_back(line);
  return lines;
}

DosStatus WriteAll(DosFile& file, const void* data, std::size_t count) {
  std::size_t written = 0;
  DosStatus status = file.dos().WriteFile(file.handle(), data, count, written);
  if (status == kDosOk && written != count) status = kDosDiskFull;
  return status;
}

DosStatus TextWriter::WriteLine(const std::string& line) {
  pending_ += line;
  pending_ += "\r\n";
  if (pending_.size() >= capacity_) return Flush();
  return status_;
}

DosStatus TextWriter::Flush() {
  if (status_ == kDosOk && !pending_.empty())
    status_ = WriteAll(file_, pending_.data(), pending_.size());
  pending_.clear();
  return status_;
}
