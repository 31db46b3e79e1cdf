/*
 * Checks that queue lines survive the trip through text and through a real file. The first test
 * feeds joined lines straight to ParseAnnounceQueue and compares files, written and begun; the
 * second goes through AppendToQueue and ReadQueue in a temporary directory, with a torn line left
 * between two appends.
 */
#include "packet/announce_queue.h"

#include <gtest/gtest.h>

#include "testing/test_hosts.h"

namespace {

// One file with two description lines and one with none, so lines of seven and of five fields are
// both read.
const AnnouncedFile kDiff{"NODEDIFF", "NODEDIFF.A45", 1234, "2:5020/10", {"Nodediff", "more"}};
const AnnouncedFile kGame{"GAMES", "DOOM.ZIP", 99, "2:5020/20", {}};

TEST(AnnounceQueueTest, LinesReadBackAndMarksSplitThem) {
  AnnouncedFile dirty = kGame;
  dirty.description = {"tab\there", "ctrl\x1Az"};
  AnnouncedFile newer = kDiff;
  newer.size = 4321;
  struct Case {
    const char* label;
    std::string text;
    std::vector<AnnouncedFile> files;
    std::string written, begun;
  };
  // Twenty bytes end right after the tab that follows the size 99, so the text where a CRC should
  // stand is empty.
  const std::string torn = FileLine(kGame).substr(0, 20);
  AnnouncedFile cleaned = kGame;
  cleaned.description = {"tab here", "ctrl z"};
  // In the changed-byte case NODEDIFF becomes NXDEDIFF: the line still splits well, and the CRC
  // alone refuses it.
  for (const Case& c : {
           Case{"two files", FileLine(kDiff) + FileLine(kGame), {kDiff, kGame}, "", ""},
           Case{"no control bytes", FileLine(dirty), {cleaned}, "", ""},
           Case{"the later line wins",
                FileLine(kDiff) + FileLine(kGame) + FileLine(newer),
                {newer, kGame},
                "",
                ""},
           Case{"a torn line is passed over",
                FileLine(kDiff) + torn + "\n" + FileLine(kGame),
                {kDiff, kGame},
                "",
                ""},
           Case{"a torn last line", FileLine(kDiff) + torn, {kDiff}, "", ""},
           Case{"a changed byte", FileLine(kDiff).replace(3, 1, "X"), {}, "", ""},
           Case{"begun", FileLine(kDiff) + BegunLine(".t1"), {kDiff}, "", ".t1"},
           Case{"written: the files before are in it",
                FileLine(kDiff) + BegunLine(".t1") + WrittenLine(".t1") + FileLine(kGame),
                {kGame},
                ".t1",
                ""},
           Case{"begun after written", WrittenLine(".t1") + BegunLine(".t2"), {}, ".t1", ".t2"},
       }) {
    const AnnounceQueue queue = ParseAnnounceQueue(c.text);
    EXPECT_EQ(queue.files, c.files) << c.label;
    EXPECT_EQ(queue.written, c.written) << c.label;
    EXPECT_EQ(queue.begun, c.begun) << c.label;
  }
}

TEST(AnnounceQueueTest, AppendStartsOnALineOfItsOwn) {
  TempDir dir;
  HostDos dos;
  const std::string path = dir / "queue";
  std::string text;
  EXPECT_EQ(ReadQueue(dos, path, text), kDosFileNotFound);
  ASSERT_EQ(AppendToQueue(dos, path, FileLine(kDiff)), kDosOk);
  // The fragment stops at "DOOM.ZI" with no line end, so the next append has to supply one.
  WriteFileBytes(path, ReadFileBytes(path) + FileLine(kGame).substr(0, 15));  // a crash
  ASSERT_EQ(AppendToQueue(dos, path, FileLine(kGame)), kDosOk);
  ASSERT_EQ(ReadQueue(dos, path, text), kDosOk);
  EXPECT_EQ(ParseAnnounceQueue(text).files, (std::vector<AnnouncedFile>{kDiff, kGame}));
}

}  // namespace
