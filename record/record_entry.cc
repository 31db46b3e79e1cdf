/*
 * Converts entries to and from single lines of text that carry their own checksum. EntryLine
 * escapes and joins the fields and closes the line with its CRC; EncodeEntry drives it for a whole
 * entry. DecodeEntry goes the other way, checking the CRC before it splits the text at tabs and
 * unescapes each part. Splitting works because the escaping leaves no raw tab or line feed inside
 * a field.
 */
#include "record/record_entry.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "crc/crc32.h"

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// -1 for anything but a lower-case hex digit, the only ones written.
int HexValue(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return -1;
}

bool IsPlain(char ch) {
  const auto byte = static_cast<unsigned char>(ch);
  // Bytes from 80h up count as plain and are written unchanged.
  return byte >= 0x20 && byte != 0x7f && ch != '\\';
}

// True when one of the eight bytes of word is a control byte, DEL or "\":
// the usual bit tricks for a byte below a bound and a byte equal to one.
bool EightPlain(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  // A byte below 20h wraps round and sets its high bit; ~word rules out bytes that had it set
  // already. A borrow can disturb the next byte only when a lower one was below 20h, so the answer
  // for the whole word still holds.
  const std::uint64_t below_space = (word - kOnes * 0x20) & ~word;
  // The XOR turns the byte looked for into zero, and taking 1 from zero sets the high bit: 7Fh
  // becomes 00h, then FFh.
  const std::uint64_t del = word ^ (kOnes * 0x7f);
  const std::uint64_t backslash = word ^ (kOnes * '\\');
  return (((below_space | ((del - kOnes) & ~del) | ((backslash - kOnes) & ~backslash)) & kHighs) ==
          0);
}

// How many bytes at value's start need no escape.
std::size_t PlainPrefix(std::string_view value) {
  std::size_t plain = 0;
  for (std::uint64_t word = 0; plain + 8 <= value.size(); plain += 8) {
    // Copied because the text may start at any alignment. Byte order does not matter, as the test
    // only says whether all eight are plain.
    std::memcpy(&word, value.data() + plain, 8);
    // The loop below then finds the exact byte within these eight.
    if (!EightPlain(word)) break;
  }
  while (plain < value.size() && IsPlain(value[plain])) ++plain;
  return plain;
}

void AppendEscaped(std::string& line, std::string_view value) {
  const std::size_t plain = PlainPrefix(value);
  line.append(value.substr(0, plain));
  for (char ch : value.substr(plain)) {
    const auto byte = static_cast<unsigned char>(ch);
    if (ch == '\\') {
      line += "\\\\";
    } else if (ch == '\t') {
      line += "\\t";
    } else if (ch == '\r') {
      line += "\\r";
    } else if (ch == '\n') {
      line += "\\n";
    } else if (byte < 0x20 || byte == 0x7f) {
      line += "\\x";
      line += kHexDigits[byte >> 4];
      line += kHexDigits[byte & 15];
    } else {
      line += ch;
    }
  }
}

// False for an escape that EncodeEntry never writes.
bool Unescape(std::string_view text, std::string& value) {
  if (text.find('\\') == std::string_view::npos) {
    value.assign(text);
    return true;
  }
  value.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      value += text[i];
      continue;
    }
    if (++i == text.size()) return false;
    switch (text[i]) {
      case '\\':
        value += '\\';
        break;
      case 't':
        value += '\t';
        break;
      case 'r':
        value += '\r';
        break;
      case 'n':
        value += '\n';
        break;
      case 'x': {
        // Here i stands on the "x", so both digits after it must lie inside the text.
        if (i + 2 >= text.size()) return false;
        const int high = HexValue(text[i + 1]);
        const int low = HexValue(text[i + 2]);
        if (high < 0 || low < 0) return false;
        value += static_cast<char>(high * 16 + low);
        i += 2;
        break;
      }
      default:
        return false;
    }
  }
  return true;
}

std::uint32_t LineCrc(std::string_view text) {
  return ~Crc32Block(0xFFFFFFFFu, text.data(), text.size());
}

void AppendHex8(std::string& text, std::uint32_t value) {
  char digits[8];
  // Filled from the last digit back, with leading zeros kept: 1Fh gives "0000001f". DecodeEntry
  // counts on the fixed width.
  for (int i = 7; i >= 0; --i, value >>= 4) digits[i] = kHexDigits[value & 15];
  text.append(digits, 8);
}

}  // namespace

void RecordEntry::Add(std::string_view name, std::string_view value) {
  fields.push_back(RecordField{std::string(name), std::string(value)});
}

const std::string& RecordEntry::Get(std::string_view name) const {
  // Static, so that the reference returned for a name not found stays valid.
  static const std::string kNone;
  for (const RecordField& field : fields)
    if (field.name == name) return field.value;
  return kNone;
}

std::vector<std::string> RecordEntry::All(std::string_view name) const {
  std::vector<std::string> values;
  for (const RecordField& field : fields)
    if (field.name == name) values.push_back(field.value);
  return values;
}

void EntryLine::Add(std::string_view name, std::string_view value) {
  if (!line_.empty()) line_ += '\t';
  // "=" is not escaped, so a name must not hold one: DecodeEntry splits at the first. A value may.
  AppendEscaped(line_, name);
  line_ += '=';
  AppendEscaped(line_, value);
}

const std::string& EntryLine::Finish() {
  // Taken before the mark is appended, so it covers the fields alone. Call Clear before the next
  // entry, or its fields would follow this line feed.
  const std::uint32_t crc = LineCrc(line_);
  line_ += "\t~";
  AppendHex8(line_, crc);
  line_ += '\n';
  return line_;
}

std::string EncodeEntry(const RecordEntry& entry) {
  EntryLine line;
  for (const RecordField& field : entry.fields) line.Add(field.name, field.value);
  return line.Finish();
}

bool DecodeEntry(std::string_view line, RecordEntry& entry) {
  entry.fields.clear();
  // The last mark is the one that counts, since a field whose name starts with "~" looks the same.
  const std::size_t mark = line.rfind("\t~");
  // Tab, "~" and 8 digits make 10; a line cut within the digits fails here.
  if (mark == std::string_view::npos || line.size() - mark != 10) return false;
  const std::string_view text = line.substr(0, mark);
  std::string crc;
  AppendHex8(crc, LineCrc(text));
  if (crc != line.substr(mark + 2)) return false;
  std::size_t start = 0;
  // An entry without fields has empty text, skips the loop and counts as whole.
  while (start < text.size()) {
    std::size_t end = text.find('\t', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view field = text.substr(start, end - start);
    const std::size_t equals = field.find('=');
    RecordField decoded;
    if (equals == std::string_view::npos || !Unescape(field.substr(0, equals), decoded.name) ||
        !Unescape(field.substr(equals + 1), decoded.value)) {
      entry.fields.clear();
      return false;
    }
    entry.fields.push_back(std::move(decoded));
    start = end + 1;
  }
  return true;
}
