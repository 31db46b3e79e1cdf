// Line-oriented reading and writing of DOS text files through a DosFile.
#ifndef KORVEN_DOS_TEXT_FILE_H_
#define KORVEN_DOS_TEXT_FILE_H_

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "dos/dos_file.h"
#include "dos/text.h"

constexpr char kCtrlZ = 0x1A;

struct LineRules {
  // Characters of a line that count; the rest of the line is skipped.
  // 0: lines are kept whole.
  std::size_t max_length = kShortStringMax;
  // A line feed alone ends a line too (a CR LF pair still ends one line).
  bool lf_ends_line = false;
};

// Reads a text: a line ends at CR (one LF directly after it belongs to the
// line end), a Ctrl-Z or the physical end ends the text, a last line without
// line end is read. A read error ends the text and is kept in status(), as
// is kDosNotEnoughMemory when the read buffer cannot be had: a reader never
// throws.
class TextReader {
 public:
  static constexpr std::size_t kDefaultBlock = 64 * 1024;
  explicit TextReader(DosFile& file, std::size_t block = kDefaultBlock)
      : file_(&file), block_(block) {}
  // Reads text held in memory, which must outlive the reader, as if it were
  // the file's bytes.
  explicit TextReader(const std::string& text) : text_(&text) {}

  // Appends every byte read from the file from now on to copy, which must
  // outlive the reader, as long as it stays within limit bytes; beyond, the
  // copy is emptied and given up.
  void CopyInto(std::string& copy, std::size_t limit) {
    copy_ = &copy;
    copy_limit_ = limit;
  }
  // True while the copy asked for holds every byte read since.
  bool Copying() const { return copy_ != nullptr; }

  // Next byte without consuming it; -1 at the end of the text.
  int Peek();
  // Next byte, consumed; -1 at the end of the text.
  int Get();
  // False at the end of the text (or a read error); otherwise line holds the
  // next line without its line end.
  bool ReadLine(std::string& line, const LineRules& rules = LineRules());
  DosStatus status() const { return status_; }

 private:
  bool Fill();

  DosFile* file_ = nullptr;
  const std::string* text_ = nullptr;
  std::string* copy_ = nullptr;
  std::size_t copy_limit_ = 0;
  std::size_t block_ = 0;
  std::unique_ptr<char[]> buffer_;
  const char* data_ = nullptr;  // the block being read: buffer_'s, or text_'s
  std::size_t filled_ = 0;
  std::size_t position_ = 0;
  bool at_end_ = false;
  DosStatus status_ = kDosOk;
};

// Reads a whole text held in memory by the same rules (for tests and for
// parsers that take a string).
std::vector<std::string> SplitTextLines(const std::string& text,
                                        const LineRules& rules = LineRules());

// Writes lines ended by CR LF. Without a buffer every line goes to the host
// in one write, so the file is complete up to the last line written
// whatever happens later; with one, lines are gathered and written in blocks
// until Flush. Once a write failed, every later call reports the failure.
class TextWriter {
 public:
  explicit TextWriter(DosFile& file, std::size_t buffer_capacity = 0)
      : file_(file), capacity_(buffer_capacity) {}
  // 0, or the status of the failed or short write.
  DosStatus WriteLine(const std::string& line);
  // Writes what the buffer holds; 0, or the status of the failure.
  DosStatus Flush();

 private:
  DosFile& file_;
  std::size_t capacity_;
  std::string pending_;
  DosStatus status_ = kDosOk;
};

// Writes all of data; a short write gives kDosDiskFull.
DosStatus WriteAll(DosFile& file, const void* data, std::size_t count);

#endif  // KORVEN_DOS_TEXT_FILE_H_
