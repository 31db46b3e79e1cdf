// The list as the store leaves it, held to a plain model of the update:
// every shape of list that operators and other tools leave behind, through
// a run that reads the list once and then only appends, must come out byte
// for byte as the model writes it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/files_bbs.h"
#include "store/store_session.h"
#include "store/store_testing.h"
#include "testing/list_model.h"

namespace {

using ListUpdateTest = StoreTest;

// One list as found on disk, with the name the first ticket stores and the names that ticket
// replaces. A row that gives only a label and a list stores ARC.ZIP and replaces nothing.
struct ListCase {
  const char* label;
  std::string list;
  std::string file_name = "ARC.ZIP";
  std::vector<std::string> replaced = {};
};

// The lists are raw bytes. A literal is broken off after \x1a where a letter such as A follows,
// since the escape would take it as one more hex digit. The megabyte line is longer than four of
// ScanList's 256 KB blocks, so no single block can hold it.
std::vector<ListCase> ListShapes() {
  return {
      {"no final line end", "A.ZIP a"},
      {"no final line end, LF list", "A.ZIP a\nB.ZIP b"},
      {"stale entry in other case with continuation lines",
       "A.ZIP a\r\narc.zip old\r\n >more\r\n\r\n >even more\r\nB.ZIP b\r\n"},
      {"stale entry at the very end", "A.ZIP a\r\nArc.Zip old\r\n >more"},
      {"LF-only list", "A.ZIP a\n >more\nB.ZIP b\n"},
      {"LF-only list with the stale entry", "ARC.ZIP old\n >x\nB.ZIP b\n"},
      {"mixed line ends", "A.ZIP a\nB.ZIP b\r\n"},
      {"empty list", ""},
      {"only a Ctrl-Z", "\x1a"},
      {"text after a Ctrl-Z",
       "A.ZIP a\r\n\x1a"
       "ARC.ZIP gone\r\n"},
      {"Ctrl-Z far from the end", "A.ZIP a\r\n\x1a" + std::string(500, 'x')},
      {"continuation lines above the first entry", " >orphan\r\n\r\nA.ZIP a\r\n"},
      {"an indented name is a continuation line", "A.ZIP a\r\n ARC.ZIP indented\r\n"},
      {"two adjacent entries of the name", "ARC.ZIP one\r\n >1\r\nARC.ZIP two\r\nB.ZIP b\r\n"},
      {"the name alone is an entry", "A.ZIP a\r\nARC.ZIP\r\n >ld\r\nB.ZIP\r\n"},
      {"a 300-character line", "A.ZIP " + std::string(294, 'd') + "\r\nB.ZIP b\r\n"},
      {"Cyrillic names, list in small letters", "\xA0\xEF.ZIP old\r\n >x\r\n\xF1.ZIP b\r\n",
       "\x80\x9F.ZIP"},
      {"Cyrillic names, list in capitals", "\x80\x9F.ZIP old\r\n", "\x80\x9F.ZIP"},
      {"NUL bytes", std::string("A.ZIP a\0b\r\nARC.ZIP\0 x\r\n", 22)},
      {"CR alone", "A.ZIP a\rARC.ZIP old\rB.ZIP b\r"},
      {"CR alone at the end after LF lines", "A.ZIP a\nB.ZIP b\r"},
      {"a megabyte on one line", "A.ZIP " + std::string(1 << 20, 'm')},
      {"no line end at all, a lone word", "ARC.ZIP"},
      {"replaced files go in the same change",
       "O1.ZIP one\r\n >1\r\nKEEP.ZIP k\r\no2.zip two\r\nO3.ZIP three\r\n",
       "ARC.ZIP",
       {"O1.ZIP", "O2.ZIP"}},
      {"the header goes with ECHOINFO.TXT",
       "ECHOINFO.TXT about\r\nA.ZIP a\r\n",
       "ARC.ZIP",
       {"ECHOINFO.TXT"}},
  };
}

// The two tickets each list goes through: the second meets the list as the
// first left it, through what the run knows of it.
const ModelEntry kFirst{"", "the new file", {"first", "", "third"}};
// No shape lists NEXT.ZIP, so the second update has no older entry to drop. It has long lines but
// no desc, where kFirst has both, with an empty line among its long ones.
const ModelEntry kSecond{"NEXT.ZIP", "", {"long only"}};

TEST_F(ListUpdateTest, EveryShapeOfListComesOutAsTheModelWritesIt) {
  const std::string area = MakeArea("AREA");
  for (const ListCase& c : ListShapes()) {
    for (bool with_session : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.label << (with_session ? ", session" : ""));
      WriteFileBytes(area + "FILES.BBS", c.list);
      // Made anew for each pass, so that nothing remembered of one list meets the next, and
      // declared before run, which may hold pointers into it.
      StoreSession session;
      StoreContext run = Run();
      if (with_session) {
        run.areas = &session.areas;
        run.journal = &session.journal;
      }
      StoreTarget target;
      ASSERT_TRUE(ResolveStoreTarget(run, "AREA", c.file_name, target));
      ModelEntry first = kFirst;
      first.name = c.file_name;
      const ListEntry entry{first.desc, first.ldesc};
      ASSERT_EQ(UpdateFilesBbs(run, target, entry, c.replaced), StoreStatus::kDone);
      // The model works from the bytes of the case, not from the file, so a wrong update cannot
      // slip into what is expected of it.
      const std::string expected = ModelListUpdate(c.list, first, c.replaced);
      // Compared inside EXPECT_TRUE, so that a failure does not print both lists, which in one
      // shape run to a megabyte.
      EXPECT_TRUE(ReadFileBytes(area + "FILES.BBS") == expected);

      StoreTarget next;
      ASSERT_TRUE(ResolveStoreTarget(run, "AREA", kSecond.name, next));
      const ListEntry next_entry{kSecond.desc, kSecond.ldesc};
      ASSERT_EQ(UpdateFilesBbs(run, next, next_entry), StoreStatus::kDone);
      // The model's own first result is its input here: both updates together must match two steps
      // of the model.
      EXPECT_TRUE(ReadFileBytes(area + "FILES.BBS") == ModelListUpdate(expected, kSecond));
      // The list must be the one file left in the area; a temporary file left behind by either
      // update fails here.
      EXPECT_EQ(ListDir(area), std::vector<std::string>{"FILES.BBS"});
      EXPECT_TRUE(LogLines().empty());
    }
  }
}

// Another process changes the list between two tickets of one run: the
// run's index of it is dropped, and the list read again.
TEST_F(ListUpdateTest, ListChangedByAnotherProcessIsReadAgain) {
  const std::string area = MakeArea("AREA");
  WriteFileBytes(area + "FILES.BBS", "A.ZIP a\r\n");
  StoreSession session;
  StoreContext run = Run();
  run.areas = &session.areas;
  run.journal = &session.journal;
  const std::string desc = "new";
  const ListEntry entry{desc, {}};
  StoreTarget target;
  ASSERT_TRUE(ResolveStoreTarget(run, "AREA", "ARC.ZIP", target));
  // This update lets the session learn the list before anyone else touches it; without it the
  // first change below would meet a run that knows nothing yet.
  ASSERT_EQ(UpdateFilesBbs(run, target, entry), StoreStatus::kDone);
  struct Change {
    const char* label;
    std::string list;
  } changes[] = {
      {"an entry of the name appended by hand", "A.ZIP a\r\nARC.ZIP new\r\nARC.ZIP hand\r\n"},
      {"an LF line without end appended", "A.ZIP a\r\nARC.ZIP new\r\nB.ZIP b"},
      {"rewritten in LF", "A.ZIP a\nARC.ZIP new\n"},
  };
  // One session serves all three changes, so each is written over a list the run has just updated
  // itself. The last turns CR LF into LF: an index kept from before would still have lf_only
  // false, and its LineEnd would put CR LF into an LF list.
  for (const Change& c : changes) {
    SCOPED_TRACE(c.label);
    WriteFileBytes(area + "FILES.BBS", c.list);
    ASSERT_EQ(UpdateFilesBbs(run, target, entry), StoreStatus::kDone);
    // The expected list starts from the other process's bytes, so its lines, such as B.ZIP in the
    // second change, have to be taken into account and not overwritten from memory.
    EXPECT_TRUE(ReadFileBytes(area + "FILES.BBS") ==
                ModelListUpdate(c.list, ModelEntry{"ARC.ZIP", desc, {}}));
  }
}

}  // namespace
