#include "dos/text.h"

#include <cstdint>

std::string Cut(std::string_view text, std::size_t max) { return std::string(text.substr(0, max)); }

int HexDigitValue(char ch) {
  if (ch >= '1' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return 0;
}

namespace {

std::int32_t ParseHex(std::string_view digits) {
  std::uint32_t value = 0;
  for (char ch : digits) value = value * 16u + static_cast<std::uint32_t>(HexDigitValue(ch));
  return static_cast<std::int32_t>(value);
}

std::int32_t ParseDecimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return 0;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    value = value * 10 + (text[i] - '0');
    if (value > 2147483648LL) return 0;
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return 0;
  return static_cast<std::int32_t>(value);
}

}  // namespace

std::int32_t ParseNumber(std::string_view text) {
  if (text.empty()) return 0;
  if (text.front() == '$') return ParseHex(text.substr(1));
  if (text.back() == 'h' || text.back() == 'H') return ParseHex(text.substr(0, text.size() - 1));
  return ParseDecimal(text);
}

std::string PadLeftZero(std::string_view text, std::size_t width) {
  std::string result(text);
  if (result.size() < width) result.insert(0, width - result.size(), '0');
  return result;
}

std::string IntToText(std::int32_t value) { return std::to_string(value); }

unsigned char UpperCp866(unsigned char ch) {
  if (ch >= 0x61 && ch <= 0x7A) return static_cast<unsigned char>(ch - 0x20);
  if (ch >= 0xA0 && ch <= 0xAF) return static_cast<unsigned char>(ch - 0x20);
  if (ch >= 0xE0 && ch <= 0xEF) return static_cast<unsigned char>(ch - 0x50);
  return ch;
}

std::string UpperCp866(std::string_view text) {
  std::string result(text);
  for (char& ch : result) ch = static_cast<char>(UpperCp866(static_cast<unsigned char>(ch)));
  return result;
}

std::string Trim(std::string_view text) {
  // A text of spaces only keeps one when it has two or more: the leading cut
  // stops before the last character and the trailing cut after the first.
  std::size_t begin = 0;
  if (!text.empty() && text.front() == ' ') {
    std::size_t k = 1;
    while (k + 1 < text.size() && text[k] == ' ') ++k;
    begin = k;
  }
  std::string_view rest = text.substr(begin);
  if (!rest.empty() && rest.back() == ' ') {
    std::size_t k = rest.size() - 1;
    while (k > 1 && rest[k - 1] == ' ') --k;
    if (k > 0) rest = rest.substr(0, k);
  }
  return std::string(rest);
}

std::string TakeFirstWord(std::string& text) {
  std::size_t space = text.find(' ');
  if (space == std::string::npos) return std::string();
  std::string word = text.substr(0, space);
  text.erase(0, space + 1);
  return word;
}

bool IsPathSeparator(char ch) { return ch == '/' || ch == '\\'; }

PathParts SplitPath(std::string_view path) {
  PathParts parts;
  std::size_t name_start = 0;
  for (std::size_t i = path.size(); i > 0; --i) {
    if (IsPathSeparator(path[i - 1])) {
      name_start = i;
      break;
    }
  }
  parts.directory = std::string(path.substr(0, name_start));
  std::string_view rest = path.substr(name_start);
  std::size_t dot = rest.find('.');
  parts.name = Cut(rest.substr(0, dot), 8);
  if (dot != std::string_view::npos) parts.extension = Cut(rest.substr(dot), 4);
  return parts;
}

std::string WithTrailingSeparator(std::string_view directory) {
  std::string result(directory);
  if (result.empty() || !IsPathSeparator(result.back())) result += '/';
  return result;
}
