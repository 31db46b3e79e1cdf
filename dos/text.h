// Text helpers shared by every part of Korven: single-byte texts in code
// page 866. The 255-character cap of the ticket world holds where text is
// read from a line or written into one (Cut, the line rules); values in
// between are plain strings, so a path longer than the cap is refused, never
// cut into another file's name.
#ifndef KORVEN_DOS_TEXT_H_
#define KORVEN_DOS_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr std::size_t kShortStringMax = 255;

// Cuts text to at most max characters.
std::string Cut(std::string_view text, std::size_t max = kShortStringMax);

// "1".."9" -> 1..9, "A".."F"/"a".."f" -> 10..15, anything else 0.
int HexDigitValue(char ch);
// "$hex", "hexh", or a signed decimal; unreadable text gives 0.
std::int32_t ParseNumber(std::string_view text);
std::string PadLeftZero(std::string_view text, std::size_t width);
std::string IntToText(std::int32_t value);
// Folds Latin a-z and the small Cyrillic letters of code page 866.
unsigned char UpperCp866(unsigned char ch);
std::string UpperCp866(std::string_view text);
// Removes spaces (20h only) at both ends; a text of two or more spaces
// keeps one.
std::string Trim(std::string_view text);
// Cuts the word before the first space, and that space, off text and
// returns the word; empty when text has no space or begins with one.
std::string TakeFirstWord(std::string& text);

struct PathParts {
  std::string directory;  // up to and including the last "\", "/" (or ":")
  std::string name;       // up to the first "." after it, at most 8
  std::string extension;  // from that "." on, at most 4
};
// Splits at the last "\\" or "/"; ":" is no separator on the host.
PathParts SplitPath(std::string_view path);

// True when ch separates path components ("\" or "/").
bool IsPathSeparator(char ch);
// Appends "/" unless directory already ends with "/" or "\".
std::string WithTrailingSeparator(std::string_view directory);

#endif  // KORVEN_DOS_TEXT_H_
