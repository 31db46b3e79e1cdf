// One entry of the node's record: named fields in order, written as one
// line of plain text that ends with its own CRC, so that a reader passes
// over a line that a full disk or a kill cut short.
#ifndef KORVEN_RECORD_RECORD_ENTRY_H_
#define KORVEN_RECORD_RECORD_ENTRY_H_

#include <string>
#include <string_view>
#include <vector>

struct RecordField {
  std::string name;
  std::string value;
};

struct RecordEntry {
  // A name may come more than once (a long description's lines, commands).
  std::vector<RecordField> fields;

  void Add(std::string_view name, std::string_view value);
  // The first value of name; empty when the entry has none.
  const std::string& Get(std::string_view name) const;
  // Every value of name, in order.
  std::vector<std::string> All(std::string_view name) const;
};

// The entry as one line: "name=value" fields separated by tabs, then a tab,
// "~" and the CRC-32 of what comes before it in 8 hex digits, and a line
// feed. Values may hold any byte: "\", tab, CR, LF and the other control
// bytes are written as "\\", "\t", "\r", "\n" and "\xHH".
std::string EncodeEntry(const RecordEntry& entry);

// Writes an entry straight into its line, one field after another, in a
// buffer kept from one line to the next; the finished line is the one
// EncodeEntry writes for the same fields.
class EntryLine {
 public:
  void Clear() { line_.clear(); }
  void Add(std::string_view name, std::string_view value);
  // Appends the CRC and the line feed; the line stays until Clear.
  const std::string& Finish();
  const std::string& Text() const { return line_; }

 private:
  std::string line_;
};

// Reads one line without its line feed; false, with entry emptied, when it
// is no whole entry (cut short, changed by hand, garbage).
bool DecodeEntry(std::string_view line, RecordEntry& entry);

#endif  // KORVEN_RECORD_RECORD_ENTRY_H_
