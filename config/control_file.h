// Reader of sectioned control files: "[Section]" headers followed by lines of
// a name, a space or tab and a value, with ";" comments. Every operation
// leaves its result code in Status, which the caller tests right after the
// call.
#ifndef KORVEN_CONFIG_CONTROL_FILE_H_
#define KORVEN_CONFIG_CONTROL_FILE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/dos_file.h"
#include "dos/text.h"
#include "dos/text_file.h"

constexpr std::size_t kMaxEntries = 100;
// Room the entry table needs: 100 entries of two 256-byte texts.
constexpr std::uint64_t kControlTableBytes = 51200;

// Result codes of the reader.
constexpr std::int16_t kCtlOk = 0;
constexpr std::int16_t kCtlMemoryAllocationError = 1;
constexpr std::int16_t kCtlFileNotFound = 2;
constexpr std::int16_t kCtlReadError = 3;
constexpr std::int16_t kCtlSectionNotFound = 4;
constexpr std::int16_t kCtlVariableNotFound = 5;
constexpr std::int16_t kCtlParameterNotFound = 6;
constexpr std::int16_t kCtlInvalidValue = 7;

struct ControlEntry {
  std::string Name;
  std::string Value;
  std::size_t Line = 0;  // number of its line in the file; 0 for an empty entry
};

// A content line that begins with "[": a section header, well formed or not.
struct ControlHeader {
  std::string Text;  // as written
  std::size_t Line = 0;
};

using ControlEntries = std::array<ControlEntry, kMaxEntries>;

class ControlFile {
 public:
  // Opens the file at path. Status 0; 1 when memory for the table is short
  // (the file is then not opened); 2 when the file cannot be opened.
  ControlFile(Dos& dos, const std::string& path);
  ControlFile(const ControlFile&) = delete;
  ControlFile& operator=(const ControlFile&) = delete;
  // Frees the table; the file is closed by its owner.
  ~ControlFile() = default;

  // Loads the lines after the first header "[name]" up to the end of the
  // file into the table. Status 0; 2 when the file is not open; 3 on a read
  // error; 4 when no such header exists (the table keeps what it held).
  void FindSection(const std::string& name);
  // The same, but the lines up to the next header go into rows, as many as
  // there are, and the table keeps what it held: for sections of one row
  // per link or area.
  void FindSectionRows(const std::string& name, std::vector<ControlEntry>& rows);
  // The value of the first entry called name, upper-cased while FoldCase is
  // on. Status 0, or 5 with the empty text when no entry has the name.
  std::string GetVariable(const std::string& name);
  // The same, with the value as written whatever FoldCase says: a path keeps
  // the operator's spelling, which is tried first where letter case counts.
  std::string GetValueAsWritten(const std::string& name);
  // The line of the entry the last GetVariable or GetValueAsWritten found.
  std::size_t FoundLine() const { return found_line_; }
  // The message for code (any code, as a rule Status); clears Status to 0.
  std::string StatusText(std::int16_t code);

  const std::string& Path() const { return path_; }
  // True also between searches, while the file waits closed for the next.
  bool IsOpen() const { return file_.IsOpen() || reopen_at_next_search_ || text_kept_; }
  // Entries of the section loaded last, entry i at index i - 1; null when
  // the table could not be allocated.
  const ControlEntries* Entries() const { return entries_.get(); }
  // Every header of the file in order, once a search has read the whole
  // file (each search that ends without a read error does); empty before.
  const std::vector<ControlHeader>& Headers() const { return headers_; }

  std::int16_t Status = kCtlOk;
  // Compare names and headers, and return values, upper-cased.
  bool FoldCase = true;

 private:
  // Opens the file and starts reading at its beginning; false on failure.
  bool Reopen();
  // A search that read the file to its end closes it; the next search opens
  // it again from its beginning, and a file searched once is never opened
  // for nothing. A file of a few kilobytes is kept as read, and the next
  // searches read it from memory: the file is then opened and read once.
  void CloseUntilNextSearch();
  // False when no content line is left; a read error sets Status to 3.
  // line_number is the line's number in the file.
  bool NextLine(std::string& line, std::size_t& line_number);
  void LoadSection();
  // Finds the header "[name]", then reads the section through load.
  template <typename Load>
  void Search(const std::string& name, Load load);
  std::string Folded(const std::string& text) const;

  std::string path_;
  DosFile file_;
  std::optional<TextReader> reader_;
  // The file's bytes, read from its beginning by the reader; kept once it
  // has read them all.
  std::string text_;
  bool text_kept_ = false;
  std::unique_ptr<ControlEntries> entries_;
  std::size_t found_line_ = 0;
  bool reopen_at_next_search_ = false;
  std::size_t line_number_ = 1;  // of the line the reader stands at
  bool headers_complete_ = false;
  std::vector<ControlHeader> headers_;
};

#endif  // KORVEN_CONFIG_CONTROL_FILE_H_
