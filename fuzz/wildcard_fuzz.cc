// Masks: the directory-search matcher against a plain table of prefixes, and
// the process-hook masks, which let "*.*" through every name. Input: the
// pattern, a NUL, the name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "dos/text.h"
#include "dos/wildcard.h"
#include "ticket/process_hooks.h"

namespace {

// matches[i][j]: the first i pattern characters match the first j of name.
bool ModelMatches(std::string_view pattern, std::string_view name) {
  std::vector<std::vector<bool>> matches(pattern.size() + 1,
                                         std::vector<bool>(name.size() + 1, false));
  matches[0][0] = true;
  for (std::size_t i = 1; i <= pattern.size(); ++i) {
    const char p = pattern[i - 1];
    for (std::size_t j = 0; j <= name.size(); ++j) {
      if (p == '*') {
        matches[i][j] = matches[i - 1][j] || (j > 0 && matches[i][j - 1]);
      } else if (j > 0) {
        const bool same = p == '?' || UpperCp866(static_cast<unsigned char>(p)) ==
                                          UpperCp866(static_cast<unsigned char>(name[j - 1]));
        matches[i][j] = same && matches[i - 1][j - 1];
      }
    }
  }
  return matches[pattern.size()][name.size()];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  if (split == std::string::npos) return 0;
  std::string pattern = input.substr(0, split);
  const std::string name = input.substr(split + 1);
  if (pattern.size() > 256 || name.size() > 256) return 0;
  if (pattern != "*.*" && WildcardMatches(pattern, name) != ModelMatches(pattern, name))
    std::abort();
  if (!WildcardMatches("*.*", name)) std::abort();
  MaskMatches(UpperCp866(pattern), UpperCp866(name));
  if (!MaskMatches("*.*", UpperCp866(name))) std::abort();
  return 0;
}
