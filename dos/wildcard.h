// Matching of directory-search patterns: "*" any run of characters (dots
// included), "?" one character, "*.*" every name; letter case ignored.
#ifndef KORVEN_DOS_WILDCARD_H_
#define KORVEN_DOS_WILDCARD_H_

#include <string_view>

bool WildcardMatches(std::string_view pattern, std::string_view name);

#endif  // KORVEN_DOS_WILDCARD_H_
