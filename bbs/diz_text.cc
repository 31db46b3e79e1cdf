/*
 * DizLines cuts the text at the first Ctrl-Z, then takes one line at a time, filters its bytes
 * with Printable, trims it with Shaped and stores it until the limit is reached.
 */
#include "bbs/diz_text.h"

#include <algorithm>

namespace {

constexpr char kCtrlZ = '\x1A';

// The line's printable bytes, a tab as a space.
std::string Printable(std::string_view line) {
  std::string kept;
  for (const char ch : line) {
    const unsigned char byte = static_cast<unsigned char>(ch);
    if (ch == '\t')
      kept += ' ';
    else if (byte >= 0x20 && byte != 0x7F)
      kept += ch;
  }
  return kept;
}

std::string Shaped(std::string line, bool first) {
  if (first) line.erase(0, std::min(line.find_first_not_of(' '), line.size()));
  // The cut comes before the trailing trim, so spaces the cut leaves at the end go too.
  if (line.size() > kMaxDizLineLength) line.resize(kMaxDizLineLength);
  // With no text left, npos + 1 wraps to 0 and the line is emptied.
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

}  // namespace

std::vector<std::string> DizLines(std::string_view text) {
  text = text.substr(0, text.find(kCtrlZ));
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size() && lines.size() < kMaxDizLines) {
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    std::string line = Shaped(Printable(text.substr(at, end - at)), lines.empty());
    // Leading blanks are not stored, so they take nothing from the limit of ten.
    if (!line.empty() || !lines.empty()) lines.push_back(std::move(line));
    const bool cr_lf = end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n';
    at = end + (cr_lf ? 2 : 1);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}
