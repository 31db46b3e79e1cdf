/*
 * Rewrites paths between the ordinary and the verbatim form by string work alone; the system is
 * not asked, so nothing here tells whether a path exists. VerbatimPath has Absolute split the path
 * into a root and a rest, tidies the rest one component at a time, and joins the names left onto
 * the root. As the root is kept apart from the names, no ".." can eat into it. The other two
 * functions only look at the prefix of a path, and no state is kept between calls.
 */
#include "dos/windows_path.h"

#include <vector>

namespace {

constexpr std::wstring_view kVerbatim = L"\\\\?\\";
// Begins with kVerbatim as well, so code that tells the two apart must test for this one first.
constexpr std::wstring_view kVerbatimUnc = L"\\\\?\\UNC\\";

bool IsSeparator(wchar_t ch) { return ch == L'\\' || ch == L'/'; }

bool IsDriveLetter(wchar_t ch) { return (ch >= L'A' && ch <= L'Z') || (ch >= L'a' && ch <= L'z'); }

bool HasDrive(std::wstring_view path) {
  return path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == L':';
}

wchar_t UpperAscii(wchar_t ch) { return ch >= L'a' && ch <= L'z' ? ch - L'a' + L'A' : ch; }

// An absolute path taken apart: the verbatim root, ending with "\", and the
// components after it, not yet tidied.
struct Rooted {
  std::wstring root;
  std::wstring rest;
};

// Takes the next component (up to a separator) off path, and the separator.
std::wstring_view TakeComponent(std::wstring_view& path) {
  std::size_t end = 0;
  while (end < path.size() && !IsSeparator(path[end])) ++end;
  const std::wstring_view component = path.substr(0, end);
  // At the end of the path there is no separator to take. Doubled separators give empty
  // components: "a\\b" comes apart as "a", "" and "b".
  path.remove_prefix(end < path.size() ? end + 1 : end);
  return component;
}

// current_directory: absolute, in the ordinary form.
Rooted Absolute(std::wstring_view path, std::wstring_view current_directory) {
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    path.remove_prefix(2);
    std::wstring root(kVerbatimUnc);
    for (int part = 0; part < 2; ++part) {  // server, share
      root += TakeComponent(path);
      root += L'\\';
    }
    return Rooted{root, std::wstring(path)};
  }
  if (HasDrive(path)) {
    std::wstring root = std::wstring(kVerbatim) + path[0] + L":\\";
    path.remove_prefix(2);
    if (!path.empty() && IsSeparator(path.front())) return Rooted{root, std::wstring(path)};
    // root[4] is the drive letter, right after the four characters of "\\?\". "D:x" with "D:\work"
    // current becomes "D:\work\x", which has a separator after its drive and so ends the recursion
    // in the line above.
    if (HasDrive(current_directory) && UpperAscii(current_directory[0]) == UpperAscii(root[4]))
      return Absolute(std::wstring(current_directory) + L"\\" + std::wstring(path), L"");
    return Rooted{root, std::wstring(path)};
  }
  if (current_directory.empty()) return Rooted{std::wstring(kVerbatim), std::wstring(path)};
  Rooted base = Absolute(current_directory, L"");
  // A leading separator means the root of the current drive or share; the directories below it are
  // dropped.
  if (!path.empty() && IsSeparator(path.front())) return Rooted{base.root, std::wstring(path)};
  return Rooted{base.root, base.rest + L"\\" + std::wstring(path)};
}

// The name as the system keeps it: trailing dots and spaces go.
std::wstring_view Trimmed(std::wstring_view name) {
  while (!name.empty() && (name.back() == L'.' || name.back() == L' ')) name.remove_suffix(1);
  return name;
}

}  // namespace

std::wstring VerbatimPath(std::wstring_view path, std::wstring_view current_directory) {
  if (path.substr(0, kVerbatim.size()) == kVerbatim) return std::wstring(path);
  // Noted before the split, which loses the separators.
  const bool trailing_separator = !path.empty() && IsSeparator(path.back());
  // A current directory already in verbatim form must lose its prefix first: Absolute would take
  // "\\?\C:\long" for server "?" and share "C:".
  const std::wstring plain_current = PlainPath(current_directory);
  Rooted rooted = Absolute(path, plain_current);
  // The views point into rooted.rest, which must stay unchanged until the result is joined.
  std::vector<std::wstring_view> names;
  std::wstring_view rest = rooted.rest;
  while (!rest.empty()) {
    const std::wstring_view component = TakeComponent(rest);
    // Tested before trimming, which would turn ".." into an empty name and lose the step up. "."
    // and "..." do become empty and are dropped.
    if (component == L"..") {
      if (!names.empty()) names.pop_back();
      continue;
    }
    const std::wstring_view name = Trimmed(component);
    if (!name.empty()) names.push_back(name);
  }
  std::wstring result = rooted.root;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) result += L'\\';
    result += names[i];
  }
  // With no names left the root already ends with "\".
  if (trailing_separator && !names.empty()) result += L'\\';
  return result;
}

std::size_t VerbatimRootLength(std::wstring_view verbatim) {
  if (verbatim.substr(0, kVerbatimUnc.size()) == kVerbatimUnc) {
    std::wstring_view rest = verbatim.substr(kVerbatimUnc.size());
    TakeComponent(rest);
    TakeComponent(rest);
    return verbatim.size() - rest.size();
  }
  if (verbatim.substr(0, kVerbatim.size()) != kVerbatim) return 0;
  const std::wstring_view rest = verbatim.substr(kVerbatim.size());
  // The drive counts as a root only with its "\": 4 + 3 = 7 characters.
  return HasDrive(rest) && rest.size() >= 3 && rest[2] == L'\\' ? kVerbatim.size() + 3 : 0;
}

std::wstring PlainPath(std::wstring_view verbatim) {
  std::wstring plain;
  if (verbatim.substr(0, kVerbatimUnc.size()) == kVerbatimUnc)
    plain = L"\\\\" + std::wstring(verbatim.substr(kVerbatimUnc.size()));
  else if (verbatim.substr(0, kVerbatim.size()) == kVerbatim)
    plain = verbatim.substr(kVerbatim.size());
  else
    plain = verbatim;
  if (HasDrive(plain)) plain[0] = UpperAscii(plain[0]);
  return plain;
}
