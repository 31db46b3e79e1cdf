#include "dos/wildcard.h"

#include <gtest/gtest.h>

namespace {

TEST(WildcardTest, Cases) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.TIC", "abc.tic", true},
      {"*.TIC", "ABC.TIC", true},
      {"*.TIC", "abc.ti!", false},
      {"*.TIC", "a.b.tic", true},
      {"*.*", "README", true},
      {"*", "a.zip", true},
      {"?.ZIP", "A.ZIP", true},
      {"?.ZIP", "AB.ZIP", false},
      {"NODE*", "nodediff.z45", true},
      {"*.TIC", ".tic", true},
      {"A*B*C", "AxxBxxC", true},
      {"A*B*C", "AxxBxx", false},
      {"", "", true},
      {"", "A", false},
      {"\xE0*", "\x90X", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WildcardMatches(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
}

}  // namespace
