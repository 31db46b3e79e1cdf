// A FILE_ID.DIZ's text as the lines of a file list's entry, by that
// format's convention: at most ten lines of at most 45 characters.
#ifndef KORVEN_BBS_DIZ_TEXT_H_
#define KORVEN_BBS_DIZ_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

constexpr std::size_t kMaxDizLines = 10;
constexpr std::size_t kMaxDizLineLength = 45;

// The description's lines: a line ends at CR LF, LF or CR, and a Ctrl-Z
// ends the text. A tab becomes a space; every other control byte (below
// 20h, and 7Fh) is dropped; the bytes from 80h on (code page 866) are
// kept. Each line loses its trailing spaces and is cut to 45 characters;
// the first line, which follows the file name, its leading spaces too.
// Blank lines before the first and after the last line with text go; of
// the rest the first ten lines count. Empty when the text holds none.
std::vector<std::string> DizLines(std::string_view text);

#endif  // KORVEN_BBS_DIZ_TEXT_H_
