#include "config/ftn_address.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ParseFtnAddressTest, ReadsWholeAddressesOnly) {
  struct Case {
    std::string text;
    bool valid;
    FtnAddress expected;
  } cases[] = {
      {"1:2/3", true, {1, 2, 3, 0}},
      {"2:5020/10", true, {2, 5020, 10, 0}},
      {"2:5020/10.4", true, {2, 5020, 10, 4}},
      {"2:5020/10.0", true, {2, 5020, 10, 0}},
      {"2:5020/10@fidonet", true, {2, 5020, 10, 0}},
      {"2:5020/10.4@FIDONET", true, {2, 5020, 10, 4}},
      {"21:1/100@fsx-net.org", true, {21, 1, 100, 0}},
      {"2:5020/0", true, {2, 5020, 0, 0}},
      {"02:05020/010", true, {2, 5020, 10, 0}},
      {"65535:65535/65535.65535", true, {65535, 65535, 65535, 65535}},
      {"", false, {}},
      {"0:2/3", false, {}},
      {"65536:2/3", false, {}},
      {"1:2/65536", false, {}},
      {"000001:2/3", false, {}},
      {"1:2", false, {}},
      {"1:2/", false, {}},
      {"1:/3", false, {}},
      {":2/3", false, {}},
      {"2/3", false, {}},
      {"1:2/3.", false, {}},
      {"1:2/3.4.5", false, {}},
      {"1:2/3@", false, {}},
      {"1:2/3@fido net", false, {}},
      {"1:2/3@fido;net", false, {}},
      {"1:2/3 ", false, {}},
      {" 1:2/3", false, {}},
      {"1:2/3 Some BBS", false, {}},
      {"1:2/3x", false, {}},
      {"1:2/30x", false, {}},
      {"+1:2/3", false, {}},
      {"1:-2/3", false, {}},
      {"1:2/3\t", false, {}},
      {std::string("1:2/3\0", 6), false, {}},
      {"99999999999999999999:2/3", false, {}},
  };
  for (const Case& c : cases) {
    const std::optional<FtnAddress> address = ParseFtnAddress(c.text);
    ASSERT_EQ(address.has_value(), c.valid) << "'" << c.text << "'";
    if (c.valid) {
      EXPECT_EQ(*address, c.expected) << "'" << c.text << "'";
    }
  }
}

TEST(ParseFtnAddressTest, PrefixSharingAddressesDiffer) {
  EXPECT_NE(*ParseFtnAddress("1:2/3"), *ParseFtnAddress("1:2/30"));
  EXPECT_NE(*ParseFtnAddress("1:2/3"), *ParseFtnAddress("1:2/3.1"));
  EXPECT_NE(*ParseFtnAddress("1:2/3"), *ParseFtnAddress("1:22/3"));
  EXPECT_NE(*ParseFtnAddress("1:2/3"), *ParseFtnAddress("11:2/3"));
  EXPECT_EQ(*ParseFtnAddress("1:2/3"), *ParseFtnAddress("1:2/3.0@fidonet"));
}

TEST(FtnAddressTextTest, ShowsThePointOnlyWhenThereIsOne) {
  EXPECT_EQ(FtnAddressText({2, 5020, 10, 0}), "2:5020/10");
  EXPECT_EQ(FtnAddressText({2, 5020, 10, 4}), "2:5020/10.4");
}

}  // namespace
