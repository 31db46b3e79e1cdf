// Text helpers shared by every part of Korven: single-byte texts in code
// page 866, capped like the 255-character strings of the ticket world.
#ifndef KORVEN_DOS_TEXT_H_
#define KORVEN_DOS_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using ShortString = std::string;
constexpr std::size_t kShortStringMax = 255;

// Cuts text to at most max characters.
ShortString Cut(std::string_view text, std::size_t max = kShortStringMax);

// "1".."9" -> 1..9, "A".."F"/"a".."f" -> 10..15, anything else 0.
int HexDigitValue(char ch);
// "$hex", "hexh", or a signed decimal; unreadable text gives 0.
std::int32_t ParseNumber(std::string_view text);
ShortString PadLeftZero(std::string_view text, std::size_t width);
ShortString IntToText(std::int32_t value);
// Folds Latin a-z and the small Cyrillic letters of code page 866.
unsigned char UpperCp866(unsigned char ch);
ShortString UpperCp866(std::string_view text);
// Removes spaces (20h only) at both ends; a text of two or more spaces
// keeps one.
ShortString Trim(std::string_view text);
// Cuts the word before the first space, and that space, off text and
// returns the word; empty when text has no space or begins with one.
ShortString TakeFirstWord(std::string& text);

struct PathParts {
  ShortString directory;  // up to and including the last "\", "/" (or ":")
  ShortString name;       // up to the first "." after it, at most 8
  ShortString extension;  // from that "." on, at most 4
};
// Splits at the last "\\" or "/"; ":" is no separator on the host.
PathParts SplitPath(std::string_view path);

// True when ch separates path components ("\" or "/").
bool IsPathSeparator(char ch);
// Appends "/" unless directory already ends with "/" or "\".
ShortString WithTrailingSeparator(std::string_view directory);

#endif  // KORVEN_DOS_TEXT_H_
