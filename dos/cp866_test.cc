#include "dos/cp866.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(Cp866Test, KnownCharactersOfEachRange) {
  struct Case {
    unsigned char byte;
    wchar_t ch;
  } cases[] = {
      {'A', L'A'},    {0x7F, 0x7F},   {0x80, 0x0410}, {0x9F, 0x042F},
      {0xA0, 0x0430}, {0xAF, 0x043F}, {0xB0, 0x2591}, {0xC4, 0x2500},
      {0xDB, 0x2588}, {0xDF, 0x2580}, {0xE0, 0x0440}, {0xEF, 0x044F},
      {0xF0, 0x0401}, {0xF1, 0x0451}, {0xFC, 0x2116}, {0xFF, 0x00A0},
  };
  for (const Case& c : cases) {
    std::wstring wide;
    ASSERT_TRUE(Cp866ToWide(std::string(1, static_cast<char>(c.byte)), wide)) << int{c.byte};
    EXPECT_EQ(wide, std::wstring(1, c.ch)) << int{c.byte};
  }
}

TEST(Cp866Test, EveryByteButNulRoundTripsToItsOwnCharacter) {
  std::string all;
  for (int byte = 1; byte < 256; ++byte) all += static_cast<char>(byte);
  std::wstring wide;
  ASSERT_TRUE(Cp866ToWide(all, wide));
  EXPECT_EQ(std::set<wchar_t>(wide.begin(), wide.end()).size(), 255u);
  std::string back;
  ASSERT_TRUE(WideToCp866(wide, back));
  EXPECT_EQ(back, all);
}

TEST(Cp866Test, NulAndForeignCharactersFailLeavingTheOutputAlone) {
  std::wstring wide = L"kept";
  EXPECT_FALSE(Cp866ToWide(std::string("a\0b", 3), wide));
  EXPECT_EQ(wide, L"kept");
  std::string text = "kept";
  for (const wchar_t* foreign : {L"Zo\u00EB", L"\u4E2D", L"x\xD800"}) {
    EXPECT_FALSE(WideToCp866(foreign, text)) << text;
    EXPECT_EQ(text, "kept");
  }
  EXPECT_EQ(LossyCp866(L"Zo\u00EB\u0416"), "Zo?\x86");
}

}  // namespace
