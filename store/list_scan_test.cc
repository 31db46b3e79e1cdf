#include "store/list_scan.h"

#include <gtest/gtest.h>

#include "dos/testing.h"

namespace {

// Lists longer than one read block, so that lines run across block ends.
TEST(ListScanTest, JudgesLinesAcrossBlockEnds) {
  std::string big;
  for (int i = 0; big.size() < 300 * 1024; ++i)
    big += "FILE" + std::to_string(i) + ".ZIP " + std::string(i % 97, 'd') + "\r\n >more\r\n";
  struct Case {
    const char* label;
    std::string list;
    bool changes;
  } cases[] = {
      {"DOS form, no entry", big, false},
      {"entry at the end", big + "want.zip x\r\n", true},
      {"entry at the start", "WANT.ZIP x\r\n" + big, true},
      {"lone LF", big + "A b\nC d\r\n", true},
      {"lone CR", big + "A b\rC d\r\n", true},
      {"open last line", big + "A b", true},
      {"Ctrl-Z", big + "\x1a", true},
      {"longer first word", big + "WANT.ZIPS x\r\n", false},
      {"word without space", big + "WANT.ZIP\r\n", false},
      {"empty list", "", false},
  };
  TempDir tmp;
  HostDos dos;
  for (const Case& c : cases) {
    // Shift the lines against the block ends in several ways.
    for (std::size_t pad : {0, 1, 65535, 65536 - 9}) {
      std::string list = c.list.empty() ? c.list : std::string(pad, 'p') + "\r\n" + c.list;
      WriteFileBytes(tmp / "FILES.BBS", list);
      EXPECT_EQ(RewriteWouldChangeList(dos, tmp / "FILES.BBS", "WANT.ZIP"), c.changes)
          << c.label << ", pad " << pad;
    }
  }
  EXPECT_TRUE(RewriteWouldChangeList(dos, tmp / "MISSING.BBS", "WANT.ZIP"));
}

}  // namespace
