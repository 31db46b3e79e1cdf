/*
 * Checks which word a line gives and which index a list gives. Each list goes to disk as FILES.BBS
 * and is read whole by ScanList, and its table row states what the index must say of WANT.ZIP and
 * of the line ends. The same lists are scanned again with their lines shifted, and the answers
 * must not change.
 */
#include "store/list_scan.h"

#include <gtest/gtest.h>

#include "dos/dos_file.h"
#include "testing/test_hosts.h"

namespace {

TEST(ListScanTest, FirstWord) {
  // Only a space ends the word or marks a continuation line; a tab is part of the word.
  const struct {
    std::string line, word;
  } cases[] = {
      {"A.ZIP desc", "A.ZIP"}, {"A.ZIP", "A.ZIP"},       {" A.ZIP x", ""}, {"", ""},
      {"A.ZIP  two", "A.ZIP"}, {"\tA.ZIP x", "\tA.ZIP"},
  };
  for (const auto& c : cases) EXPECT_EQ(FirstWord(c.line), c.word) << c.line;
}

// Lists longer than one read block, so that lines and CR LF pairs run
// across block ends.
TEST(ListScanTest, IndexesListsAcrossBlockEnds) {
  std::string big;
  // 300 KB is more than ScanList's 256 KB block, so one read cannot hold the list. Descriptions of
  // 0 to 96 letters keep the lines from repeating at one length.
  for (int i = 0; big.size() < 300 * 1024; ++i)
    big += "FILE" + std::to_string(i) + ".ZIP " + std::string(i % 97, 'd') + "\r\n >more\r\n";
  std::string big_lf;
  for (int i = 0; big_lf.size() < 300 * 1024; ++i) big_lf += "F" + std::to_string(i) + " d\n";
  struct Case {
    const char* label;
    std::string list;
    bool lists, lf_only, rewritten_form, last_line_open;
  } cases[] = {
      {"DOS form, no entry", big, false, false, true, false},
      {"entry at the end", big + "want.zip x\r\n", true, false, true, false},
      {"entry at the start", "WANT.ZIP x\r\n" + big, true, false, true, false},
      {"the name alone", big + "WANT.ZIP\r\n", true, false, true, false},
      {"indented name", big + " WANT.ZIP x\r\n", false, false, true, false},
      {"lone LF", big + "A b\nC d\r\n", false, false, false, false},
      {"lone CR", big + "A b\rC d\r\n", false, false, false, false},
      {"CR at the end", big + "A b\r", false, false, false, false},
      {"open last line", big + "A b", false, false, true, true},
      {"Ctrl-Z",
       big + "\x1a"
             "WANT.ZIP x\r\n",
       false, false, false, false},
      {"LF list", big_lf, false, true, true, false},
      {"LF list, open last line", big_lf + "WANT.ZIP", true, true, true, true},
      {"longer first word", big + "WANT.ZIPS x\r\n", false, false, true, false},
      {"empty list", "", false, false, true, false},
  };
  TempDir tmp;
  HostDos dos;
  for (const Case& c : cases) {
    // Shift the lines against the block ends in several ways.
    for (std::size_t pad : {0, 1, 65535, 65536 - 9}) {
      SCOPED_TRACE(testing::Message() << c.label << ", pad " << pad);
      const char* end = c.lf_only ? "\n" : "\r\n";
      // The added first line ends in the list's own style: a CR LF above an LF list would make
      // lf_only false.
      std::string list = c.list.empty() ? c.list : std::string(pad, 'p') + end + c.list;
      WriteFileBytes(tmp / "FILES.BBS", list);
      DosFile file(dos);
      ASSERT_EQ(file.Open(tmp / "FILES.BBS", OpenMode::kRead), kDosOk);
      ListIndex index;
      ASSERT_TRUE(ScanList(dos, file.handle(), static_cast<std::int64_t>(list.size()), index));
      EXPECT_EQ(index.MayList("WANT.ZIP"), c.lists);
      EXPECT_EQ(index.lf_only, c.lf_only);
      EXPECT_EQ(index.rewritten_form, c.rewritten_form);
      EXPECT_EQ(index.last_line_open, c.last_line_open);
      // The size counts the bytes read, not the text: in the Ctrl-Z row the 13 bytes from the mark
      // on count too.
      EXPECT_EQ(index.size, static_cast<std::int64_t>(list.size()));
    }
  }
}

}  // namespace
