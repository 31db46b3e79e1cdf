// What only the Windows host layer shows (attributes, drive roots, sparse
// files beyond 4 GiB, UTF-16 names, cmd), against real directories of the
// system it runs on (Windows, or wine in CI). The promises every host keeps
// are checked in host_contract_test.cc.
#include "dos/windows_dos.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "dos/cp866.h"
#include "dos/dos_file.h"
#include "dos/paths.h"
#include "dos/windows_api.h"
#include "testing/test_hosts.h"

namespace {

// A failed conversion marks the test as failed but does not stop it: the caller still gets
// whatever wide holds.
std::wstring Wide(const std::string& text) {
  std::wstring wide;
  EXPECT_TRUE(Cp866ToWide(text, wide)) << text;
  return wide;
}

// The new bit is OR-ed into those the entry has, so the archive bit the system set stays. The
// ASSERT leaves this helper only; the test that called it runs on.
void AddAttribute(const std::string& path, DWORD attribute) {
  const std::wstring wide = Wide(path);
  ASSERT_TRUE(::SetFileAttributesW(wide.c_str(), ::GetFileAttributesW(wide.c_str()) | attribute))
      << path;
}

// One read of at most 256 bytes, enough for the short files here. "<unopened>" tells a file that
// would not open from an empty one, which gives "".
std::string ReadAll(WindowsDos& dos, const std::string& path) {
  DosFile file(dos);
  if (file.Open(path, OpenMode::kRead) != kDosOk) return "<unopened>";
  std::string data(256, '\0');
  std::size_t got = 0;
  dos.ReadFile(file.handle(), data.data(), data.size(), got);
  data.resize(got);
  return data;
}

// GoogleTest builds this fixture anew for each test, so each has its own directory and its own
// handles and searches. dos is declared after tmp and so is destroyed before it.
class WindowsDosTest : public ::testing::Test {
 protected:
  // Gathered in a set, since the order of a listing is the file system's affair.
  std::set<std::string> FindAll(const std::string& pattern,
                                FindScope scope = FindScope::kEveryEntry) {
    return FoundNames(dos, pattern, scope);
  }

  TempDir tmp;
  WindowsDos dos;
};

// The hidden attribute hides an entry as a leading "." does.
TEST_F(WindowsDosTest, HiddenAttributeHidesAnEntry) {
  WriteFileBytes(tmp / "attr.tic", "");
  AddAttribute(tmp / "attr.tic", FILE_ATTRIBUTE_HIDDEN);
  WriteFileBytes(tmp / "plain.tic", "");
  EXPECT_EQ(FindAll(tmp / "*.TIC"), (std::set<std::string>{"attr.tic", "plain.tic"}));
  // Both narrower scopes leave the hidden file out; only kEveryEntry, above, gives the two.
  EXPECT_EQ(FindAll(tmp / "*.tic", FindScope::kOrdinaryFiles), std::set<std::string>{"plain.tic"});
  EXPECT_EQ(FindAll(tmp / "*.TIC", FindScope::kVisibleEntries), std::set<std::string>{"plain.tic"});
  std::uint16_t attributes = 0;
  ASSERT_EQ(dos.GetFileAttributes(tmp / "ATTR.TIC", attributes), kDosOk);
  // An exact match: the system sets the archive bit on a new file, the helper added hidden, and no
  // further bit may show.
  EXPECT_EQ(attributes, kAttrArchive | kAttrHidden);
}

// Even the scope that looks at no entry passes over one gone since the
// search started: the system's listing is checked entry by entry.
TEST_F(WindowsDosTest, SearchPassesOverEntriesGoneSinceItStarted) {
  for (const char* name : {"1.tic", "2.tic", "3.tic"}) WriteFileBytes(tmp / name, "");
  LongFindData find;
  ASSERT_EQ(dos.LongFindFirst(tmp / "*.tic", FindScope::kEveryEntry, find), kDosOk);
  // Which name comes first is not fixed, so the test takes what it is given and erases the smaller
  // of the other two. With "1.tic" first, "2.tic" goes and the rest must be just "3.tic".
  const std::string first = find.LongName;
  std::set<std::string> others = {"1.tic", "2.tic", "3.tic"};
  others.erase(first);
  ASSERT_EQ(dos.EraseFile(tmp / *others.begin()), kDosOk);
  std::set<std::string> rest;
  while (dos.LongFindNext(find) == kDosOk) rest.insert(find.LongName);
  dos.LongFindClose(find);
  EXPECT_EQ(rest, std::set<std::string>{*others.rbegin()});
}

TEST_F(WindowsDosTest, ShortPathIsTheSystemsSpellingWithTheTrailingSeparatorKept) {
  ASSERT_EQ(dos.LongMakeDir(tmp / "Inbound"), kDosOk);
  WriteFileBytes(tmp / "Inbound\\NodeDiff.Z45", "");
  const std::string spelled = ShortPathName(dos, tmp / "Inbound\\NodeDiff.Z45");
  EXPECT_EQ(ShortPathName(dos, tmp / "INBOUND/nodediff.z45"), spelled);
  // 21 is the length of "\Inbound\NodeDiff.Z45" (1 + 7 + 1 + 12). Only this tail is compared, as
  // the spelling of the temporary directory before it differs between machines.
  EXPECT_EQ(spelled.substr(spelled.size() - 21), "\\Inbound\\NodeDiff.Z45");
  EXPECT_EQ(ShortPathName(dos, tmp / "inbound/"), ShortPathName(dos, tmp / "Inbound") + "\\");
  // The three failing calls below must leave the result as it was. A missing last name is "file
  // not found", a missing directory on the way to it "path not found".
  std::string unchanged = "unchanged";
  EXPECT_EQ(dos.LongGetShortPath(tmp / "inbound\\missing", unchanged), kDosFileNotFound);
  EXPECT_EQ(dos.LongGetShortPath(tmp / "missing\\x", unchanged), kDosPathNotFound);
  EXPECT_EQ(dos.LongGetShortPath("", unchanged), kDosFileNotFound);
  EXPECT_EQ(unchanged, "unchanged");
  // A drive's root is a directory like any other.
  EXPECT_EQ(ShortPathName(dos, "c:/"), "C:\\");
  // The ".." stands at the root, where there is nothing to climb to, so it changes nothing.
  const std::string system32 = ShortPathName(dos, "C:\\..\\windows\\SYSTEM32\\");
  EXPECT_EQ(system32, ShortPathName(dos, "c:/WINDOWS/system32/"));
  // "C:\Windows\System32\" has 3 + 8 + 9 = 20 characters, the trailing separator included.
  EXPECT_EQ(system32.size(), 20u) << system32;
}

TEST_F(WindowsDosTest, EraseOpenFileErasesTheNameAndGivesTheHandleUp) {
  WriteFileBytes(tmp / "payload", "data");
  DosHandle handle = kNoHandle;
  ASSERT_EQ(dos.OpenRegularFile(tmp / "payload", OpenMode::kRead, handle), kDosOk);
  EXPECT_EQ(dos.EraseOpenFile(handle, tmp / "PAYLOAD"), kDosOk);
  EXPECT_FALSE(PathExists(tmp / "payload"));
  // The erasing call has already closed the handle, so closing it again must be refused.
  EXPECT_EQ(dos.CloseFile(handle), kDosInvalidHandle);
  WriteFileBytes(tmp / "ro", "data");
  SetReadOnly(tmp / "ro", true);
  ASSERT_EQ(dos.OpenFile(tmp / "ro", OpenMode::kRead, handle), kDosOk);
  // The read-only attribute refuses the erasure, yet the handle is given up all the same: a caller
  // must not close it after a failure either.
  EXPECT_EQ(dos.EraseOpenFile(handle, tmp / "ro"), kDosAccessDenied);
  EXPECT_TRUE(PathExists(tmp / "ro"));
  EXPECT_EQ(dos.CloseFile(handle), kDosInvalidHandle);
}

TEST_F(WindowsDosTest, FilesBeyond4GiBSeekReadAndTruncate) {
  // Sparse, so that only the last bytes take room on NTFS as well.
  HANDLE sparse = ::CreateFileW(Wide(tmp / "big").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(sparse, INVALID_HANDLE_VALUE);
  DWORD returned = 0;
  ::DeviceIoControl(sparse, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
  ::CloseHandle(sparse);
  DosHandle handle = kNoHandle;
  // The raw handle above was opened with no sharing, so this open depends on its having been
  // closed first.
  ASSERT_EQ(dos.OpenFile(tmp / "big", OpenMode::kReadWrite, handle), kDosOk);
  // 5 GiB + 7 = 5368709127. Cut to 32 bits it would be 1 GiB + 7, and the size checked below would
  // come out 4 GiB short.
  const std::int64_t beyond = (std::int64_t{5} << 30) + 7;
  // The file is still empty: a seek past the end is allowed, and the write that follows extends
  // the file up to there.
  ASSERT_EQ(dos.SeekFile(handle, beyond), kDosOk);
  std::size_t written = 0;
  ASSERT_EQ(dos.WriteFile(handle, "tail", 4, written), kDosOk);
  std::int64_t size = 0;
  EXPECT_EQ(dos.FileSize(handle, size), kDosOk);
  EXPECT_EQ(size, beyond + 4);
  ASSERT_EQ(dos.SeekFile(handle, beyond + 1), kDosOk);
  char data[8] = {};
  std::size_t got = 0;
  // Eight bytes are asked for and three are left. A short read at the end of the file is a
  // success, with got telling how many came.
  EXPECT_EQ(dos.ReadFile(handle, data, sizeof data, got), kDosOk);
  EXPECT_EQ(std::string(data, got), "ail");
  EXPECT_EQ(dos.TruncateFile(handle, beyond + 2), kDosOk);
  EXPECT_EQ(dos.FileSize(handle, size), kDosOk);
  EXPECT_EQ(size, beyond + 2);
  EXPECT_EQ(dos.CloseFile(handle), kDosOk);
  LongFindData find;
  ASSERT_EQ(dos.LongFindFirst(tmp / "big", FindScope::kOrdinaryFiles, find), kDosOk);
  // The search reports sizes of its own, so they too must survive beyond 32 bits. It runs after
  // the close, since NTFS may bring a directory entry up to date only then.
  EXPECT_EQ(find.FileSize, beyond + 2);
  dos.LongFindClose(find);
}

TEST_F(WindowsDosTest, Cp866NamesReachTheSystemAsTheirCharacters) {
  // "Привет.ТХТ" in code page 866.
  const std::string name = "\x8F\xE0\xA8\xA2\xA5\xE2.\x92\x95\x92";
  DosHandle handle = kNoHandle;
  ASSERT_EQ(dos.CreateNewFile(tmp / name, handle), kDosOk);
  EXPECT_EQ(dos.CloseFile(handle), kDosOk);
  // The expected name is spelled out in UTF-16 and put to the system directly, so a fault in the
  // code page conversion cannot hide itself by working both ways.
  std::wstring system_path =
      Wide(tmp.path()) + L"\u041F\u0440\u0438\u0432\u0435\u0442.\u0422\u0425\u0422";
  EXPECT_NE(::GetFileAttributesW(system_path.c_str()), INVALID_FILE_ATTRIBUTES);
  // Found again by its lower-case spelling, and listed as it was written.
  EXPECT_EQ(ReadAll(dos, tmp / "\x8F\xE0\xA8\xA2\xA5\xE2.\xE2\xE5\xE2"), "");
  // A name outside code page 866 cannot come from a ticket: not listed.
  const std::wstring foreign = Wide(tmp.path()) + L"Zo\u00EB.txt";
  ::CloseHandle(::CreateFileW(foreign.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  EXPECT_EQ(FindAll(tmp / "*.*"), std::set<std::string>{name});
  // The length given to the constructor keeps the zero byte in the name. Passed on as a C string,
  // the name would end there and mean "a".
  EXPECT_EQ(dos.OpenFile(tmp / std::string("a\0b", 3), OpenMode::kRead, handle), kDosFileNotFound);
}

TEST_F(WindowsDosTest, CommandsRunThroughCmdWithTheirQuotesKept) {
  int code = -1;
  // The status says whether the command could be run; a nonzero exit code is still kDosOk and
  // comes back in code.
  EXPECT_EQ(dos.ExecuteCommand("exit 7", code), kDosOk);
  EXPECT_EQ(code, 7);
  // Exit code 4 is reached only if cmd sees both quoted strings whole: without the quotes, the
  // blanks would break the comparison apart.
  EXPECT_EQ(dos.ExecuteCommand("if \"a b\"==\"a b\" exit 4", code), kDosOk);
  EXPECT_EQ(code, 4);
  WriteFileBytes(tmp / "in.txt", "x");
  // Four quotes and a redirection in one command: the paths must reach copy as two arguments, and
  // ">nul" must be taken by cmd rather than by copy.
  EXPECT_EQ(dos.ExecuteCommand(
                "copy \"" + (tmp / "in.txt") + "\" \"" + (tmp / "out.txt") + "\" >nul", code),
            kDosOk);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ReadAll(dos, tmp / "out.txt"), "x");
}

TEST_F(WindowsDosTest, ProgramDirectoryEndsWithASeparator) {
  // A file name can then be appended to the directory as it is.
  EXPECT_EQ(ProgramDirectory(dos).back(), '\\');
}

}  // namespace
