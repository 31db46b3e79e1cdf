#include "dos/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ParseNumberTest, Cases) {
  struct Case {
    std::string text;
    std::int32_t expected;
  } cases[] = {
      {"1Ah", 26},
      {"$ff", 255},
      {"123", 123},
      {" -5", -5},
      {"12 ", 0},
      {"12X", 0},
      {"2147483648", 0},
      {"-2147483648", INT32_MIN},
      {"", 0},
      {"$", 0},
      {"h", 0},
      {"$1G", 16},
      {"FFFFFFFFh", -1},
      {"+7", 7},
      {"-", 0},
      {"1A2B3C4Dh", 0x1A2B3C4D},
      {"$1A2B3C4Dh", static_cast<std::int32_t>(0xA2B3C4D0u)},
      {"123456789ABh", 0x456789AB},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseNumber(c.text), c.expected) << "'" << c.text << "'";
}

TEST(HexDigitValueTest, NonDigitsAreZero) {
  EXPECT_EQ(HexDigitValue('0'), 0);
  EXPECT_EQ(HexDigitValue('G'), 0);
  EXPECT_EQ(HexDigitValue(' '), 0);
  EXPECT_EQ(HexDigitValue('9'), 9);
  EXPECT_EQ(HexDigitValue('f'), 15);
  EXPECT_EQ(HexDigitValue('A'), 10);
}

TEST(NumberTextTest, PadAndIntToText) {
  EXPECT_EQ(PadLeftZero("7", 2), "07");
  EXPECT_EQ(PadLeftZero("12", 2), "12");
  EXPECT_EQ(IntToText(0), "0");
  EXPECT_EQ(IntToText(-1), "-1");
  EXPECT_EQ(IntToText(INT32_MIN), "-2147483648");
}

TEST(UpperCp866Test, FoldsLatinAndCyrillicOnly) {
  EXPECT_EQ(UpperCp866("abz"), "ABZ");
  EXPECT_EQ(UpperCp866("\xA0\xAF\xE0\xEF"), "\x80\x8F\x90\x9F");
  std::string untouched = "09 .,;[]ABZ\xF1\xB0\xDF\xF0\x80\x9F";
  EXPECT_EQ(UpperCp866(untouched), untouched);
  std::string all;
  for (int ch = 0; ch < 256; ++ch) all.push_back(static_cast<char>(ch));
  EXPECT_EQ(UpperCp866(all).size(), 256u);
}

TEST(TrimTest, Cases) {
  struct Case {
    std::string text, expected;
  } cases[] = {
      {"  a b  ", "a b"}, {" ", ""},   {"   ", " "}, {"  ", " "},        {"", ""},
      {"a", "a"},         {" a", "a"}, {"a ", "a"},  {"\ta\t", "\ta\t"}, {" NEWS ", "NEWS"},
  };
  for (const Case& c : cases) EXPECT_EQ(Trim(c.text), c.expected) << "'" << c.text << "'";
}

TEST(TakeFirstWordTest, Cases) {
  struct Case {
    std::string text, word, rest;
  } cases[] = {
      {"AREA MYECHO", "AREA", "MYECHO"},
      {"AREA  X", "AREA", " X"},
      {" X", "", "X"},
      {"AREA", "", "AREA"},
      {"", "", ""},
      {"A ", "A", ""},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(TakeFirstWord(text), c.word) << "'" << c.text << "'";
    EXPECT_EQ(text, c.rest) << "'" << c.text << "'";
  }
}

TEST(SplitPathTest, Cases) {
  struct Case {
    std::string path, directory, name, extension;
  } cases[] = {
      {"C:\\MAIL\\IN\\ABC.TIC", "C:\\MAIL\\IN\\", "ABC", ".TIC"},
      {"ARCHIVE.TAR.GZ", "", "ARCHIVE", ".TAR"},
      {"LONGFILENAME.ZIP", "", "LONGFILE", ".ZIP"},
      {"README", "", "README", ""},
      {".TIC", "", "", ".TIC"},
      {"/srv/in/x.tic", "/srv/in/", "x", ".tic"},
      {"/srv/in\\x.tic", "/srv/in\\", "x", ".tic"},
      // ":" is no separator on this host.
      {"A:B.C", "", "A:B", ".C"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    PathParts parts = SplitPath(c.path);
    EXPECT_EQ(parts.directory, c.directory) << c.path;
    EXPECT_EQ(parts.name, c.name) << c.path;
    EXPECT_EQ(parts.extension, c.extension) << c.path;
  }
  std::string long_directory(300, 'D');
  EXPECT_EQ(SplitPath(long_directory + "/X.TIC").directory.size(), 301u);
}

TEST(WithTrailingSeparatorTest, AppendsOnlyWhenMissing) {
  EXPECT_EQ(WithTrailingSeparator("/SRV/IN"), "/SRV/IN/");
  EXPECT_EQ(WithTrailingSeparator("/SRV/IN/"), "/SRV/IN/");
  EXPECT_EQ(WithTrailingSeparator("C:\\IN\\"), "C:\\IN\\");
}

}  // namespace
