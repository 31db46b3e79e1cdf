/*
 * Pins the exact strings the three path functions give. They touch no file system, so the drives
 * and shares named here need not exist. The table covers the tidying rules against one current
 * directory, and the tests after it vary that directory and the kind of root.
 */
#include "dos/windows_path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(VerbatimPathTest, Cases) {
  struct Case {
    std::wstring path;
    std::wstring expected;
  } cases[] = {
      {L"C:\\FTN\\IN\\", L"\\\\?\\C:\\FTN\\IN\\"},
      {L"c:/ftn/in/x.tic", L"\\\\?\\c:\\ftn\\in\\x.tic"},
      {L"IN\\X.TIC", L"\\\\?\\D:\\work\\IN\\X.TIC"},
      {L".", L"\\\\?\\D:\\work"},
      {L"", L"\\\\?\\D:\\work"},
      {L"\\FTN", L"\\\\?\\D:\\FTN"},
      {L"..\\..\\..\\x", L"\\\\?\\D:\\x"},
      {L"C:\\a\\.\\b\\..\\c", L"\\\\?\\C:\\a\\c"},
      {L"C:\\a\\\\b", L"\\\\?\\C:\\a\\b"},
      {L"C:\\IN\\README.", L"\\\\?\\C:\\IN\\README"},
      {L"C:\\IN\\NAME . .\\", L"\\\\?\\C:\\IN\\NAME\\"},
      {L"C:\\IN\\...\\X", L"\\\\?\\C:\\IN\\X"},
      {L"C:\\IN\\NUL", L"\\\\?\\C:\\IN\\NUL"},
      {L"C:\\", L"\\\\?\\C:\\"},
      {L"D:x", L"\\\\?\\D:\\work\\x"},
      {L"e:x", L"\\\\?\\e:\\x"},
      {L"\\\\srv\\share\\in\\", L"\\\\?\\UNC\\srv\\share\\in\\"},
      {L"//srv/share/..", L"\\\\?\\UNC\\srv\\share\\"},
      {L"\\\\?\\C:\\as is\\.", L"\\\\?\\C:\\as is\\."},
  };
  // Each row is resolved against D:\work: "D:x" lands in it, while "e:x" names another drive and
  // goes to that drive's root.
  for (const Case& c : cases) {
    // EXPECT lets the remaining rows run after a mismatch. The path is narrowed character by
    // character for the message, which suits the ASCII paths above.
    EXPECT_EQ(VerbatimPath(c.path, L"D:\\work"), c.expected)
        << std::string(c.path.begin(), c.path.end());
  }
}

TEST(VerbatimPathTest, LongPathsAndOtherCurrentDirectories) {
  // Longer than the 260 characters of an ordinary path, and expected back uncut.
  const std::wstring deep = L"C:\\" + std::wstring(300, L'a') + L"\\f";
  EXPECT_EQ(VerbatimPath(deep, L"D:\\"), L"\\\\?\\" + deep);
  EXPECT_EQ(VerbatimPath(L"x", L"\\\\srv\\share\\dir"), L"\\\\?\\UNC\\srv\\share\\dir\\x");
  EXPECT_EQ(VerbatimPath(L"x", L"\\\\?\\C:\\long"), L"\\\\?\\C:\\long\\x");
  EXPECT_EQ(VerbatimPath(L"\\x", L"\\\\srv\\share\\dir"), L"\\\\?\\UNC\\srv\\share\\x");
}

TEST(VerbatimRootLengthTest, DriveAndShareRoots) {
  EXPECT_EQ(VerbatimRootLength(L"\\\\?\\C:\\FTN"), 7u);
  EXPECT_EQ(VerbatimRootLength(L"\\\\?\\C:\\"), 7u);
  // 8 for "\\?\UNC\", 4 for "srv\" and 6 for "share\".
  EXPECT_EQ(VerbatimRootLength(L"\\\\?\\UNC\\srv\\share\\in"), 18u);
  // Neither a drive nor a share follows the prefix, so there is no root length to give.
  EXPECT_EQ(VerbatimRootLength(L"\\\\?\\Volume{x}\\in"), 0u);
  EXPECT_EQ(VerbatimRootLength(L"C:\\FTN"), 0u);
}

TEST(PlainPathTest, DropsTheVerbatimPrefixAndUppercasesTheDrive) {
  EXPECT_EQ(PlainPath(L"\\\\?\\c:\\Ftn\\in\\"), L"C:\\Ftn\\in\\");
  EXPECT_EQ(PlainPath(L"\\\\?\\UNC\\srv\\share\\a"), L"\\\\srv\\share\\a");
  EXPECT_EQ(PlainPath(L"d:\\x"), L"D:\\x");
}

}  // namespace
