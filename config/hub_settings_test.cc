#include "config/hub_settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/settings.h"
#include "testing/test_hosts.h"

namespace {

using ::testing::HasSubstr;
using Strings = std::vector<std::string>;

class HubSettingsTest : public ::testing::Test {
 protected:
  HubSettingsTest() {
    MakeDirs(dir_ / "in");
    MakeDirs(dir_ / "outb");
  }
  // Reads a control file of four lines of [Paths] and then paths, [Links]
  // with three links in four lines, and extra; the log's lines.
  Strings Read(const std::string& paths, const std::string& extra,
               SettingsStatus expected = SettingsStatus::kOk) {
    WriteFileBytes(dir_ / "KORVEN.CTL",
                   "[Paths]\r\nLogPath " + dir_.path() + "\r\nFilesPath " + dir_.path() +
                       "in\r\nEchosPath " + dir_.path() + "echo\r\n" + paths +
                       "[Links]\r\n2:5020/1 up\r\n2:5020/2 down\r\n2:5020/3.7 point Hold\r\n" +
                       extra);
    std::filesystem::remove(dir_ / "KORVEN.LOG");
    SessionLog log(host_);
    log.SetLogDirectory(dir_.path());
    log.Open();
    SettingsReader reader(host_, dir_ / "KORVEN.CTL");
    EXPECT_EQ(reader.Read(log, settings_), expected) << extra;
    log.Close();
    return CrLfLines(ReadFileBytes(dir_ / "KORVEN.LOG"));
  }
  std::string Outbound() { return "Outbound " + dir_.path() + "outb\r\n"; }

  TempDir dir_;
  HostDos host_;
  Settings settings_;
};

TEST_F(HubSettingsTest, ReadsAddressesOutboundAndAreas) {
  const Strings log =
      Read(Outbound(),
           "[Misc]\r\nAddress 2:5020/100\r\nAddress 21:1/5.3@fsxnet\r\naddress 2:5020/100\r\n"
           "[Areas]\r\nNODEDIFF 2:5020/1 >2:5020/2\r\nfiles passthrough <2:5020/1 2:5020/3.7\r\n"
           "EMPTY\r\n");
  EXPECT_TRUE(log.empty()) << log.front();
  const HubSettings& hub = settings_.Hub;
  EXPECT_EQ(hub.Addresses, (std::vector<FtnAddress>{{2, 5020, 100, 0}, {21, 1, 5, 3}}));
  EXPECT_EQ(hub.Outbound, dir_.path() + "outb/");
  ASSERT_EQ(hub.Areas.Areas.size(), 3u);
  const ConfiguredArea* nodediff = FindArea(hub.Areas, "NODEDIFF");
  ASSERT_NE(nodediff, nullptr);
  EXPECT_FALSE(nodediff->Passthrough);
  ASSERT_EQ(nodediff->Links.size(), 2u);
  EXPECT_TRUE(nodediff->Links[0].SendsToUs && nodediff->Links[0].TakesFromUs);
  EXPECT_TRUE(!nodediff->Links[1].SendsToUs && nodediff->Links[1].TakesFromUs);
  const ConfiguredArea* files = FindArea(hub.Areas, "FILES");
  ASSERT_NE(files, nullptr);
  EXPECT_TRUE(files->Passthrough);
  EXPECT_TRUE(files->Links[0].SendsToUs && !files->Links[0].TakesFromUs);
  EXPECT_EQ(files->Links[1].Address, (FtnAddress{2, 5020, 3, 7}));
  EXPECT_EQ(AddressTowards(hub.Addresses, {21, 3, 4, 0}), (FtnAddress{21, 1, 5, 3}));
  EXPECT_EQ(AddressTowards(hub.Addresses, {1, 3, 4, 0}), (FtnAddress{2, 5020, 100, 0}));
}

// An area may take more links than one line holds: its rows add up, and
// neither [Links] nor [Areas] stops at a number of rows.
TEST_F(HubSettingsTest, RowsOfOneAreaAddUpWithoutABound) {
  std::string links;  // rows that follow the fixture's [Links]
  std::string areas = "[Areas]\r\nBIG 2:5020/1\r\n";
  for (int i = 1; i <= 300; ++i) {
    const std::string address = "3:1/" + std::to_string(i);
    links += address + " pw" + std::to_string(i) + "\r\n";
    areas += "big " + std::string(i == 150 ? "Passthrough " : "") + ">" + address + "\r\n";
  }
  const Strings log = Read(Outbound(), links + "[Misc]\r\nAddress 2:5020/100\r\n" + areas);
  EXPECT_TRUE(log.empty()) << log.front();
  EXPECT_EQ(settings_.Links.Links.size(), 303u);
  ASSERT_EQ(settings_.Hub.Areas.Areas.size(), 1u);
  EXPECT_TRUE(settings_.Hub.Areas.Areas[0].Passthrough);
  EXPECT_EQ(settings_.Hub.Areas.Areas[0].Links.size(), 301u);
}

TEST_F(HubSettingsTest, LeafReadsNoHubSettings) {
  EXPECT_TRUE(Read("", "[Misc]\r\nSaveTICs ON\r\n").empty());
  EXPECT_TRUE(settings_.Hub.Addresses.empty());
  EXPECT_TRUE(settings_.Hub.Outbound.empty());
  EXPECT_FALSE(settings_.Hub.Areas.Active());
}

// Each mistake names its line and makes the file unusable, but a link
// given twice in a row, which is read once.
TEST_F(HubSettingsTest, MistakesNameTheirLine) {
  const std::string misc = "[Misc]\r\nAddress 2:5020/100\r\n";
  struct Case {
    std::string paths;
    std::string extra;
    std::string line;
    SettingsStatus status;
  } cases[] = {
      {Outbound(), "[Misc]\r\nAddress 2:5020\r\n", "line 11: an Address reads",
       SettingsStatus::kControlFileUnusable},
      {"Outbound " + dir_.path() + "nowhere\r\n", misc,
       "line 5: Outbound names no existing directory", SettingsStatus::kControlFileUnusable},
      {Outbound(), misc + "[Areas]\r\nA 2:5020/9\r\n", "line 13: 2:5020/9 is not a link",
       SettingsStatus::kControlFileUnusable},
      {Outbound(), misc + "[Areas]\r\nA 2:5020/1 passthrough\r\n",
       "line 13: passthrough is no link", SettingsStatus::kControlFileUnusable},
      {Outbound(), misc + "[Areas]\r\nA 2:5020/1 >2:5020/1\r\n",
       "line 13: 2:5020/1 is listed twice", SettingsStatus::kOk},
      {"", misc + "[Areas]\r\nA 2:5020/1\r\n", "line 11: passing areas on takes an Address",
       SettingsStatus::kControlFileUnusable},
      {Outbound(), "[Areas]\r\nA 2:5020/1\r\n", "line 10: passing areas on takes an Address",
       SettingsStatus::kControlFileUnusable},
  };
  for (const Case& c : cases) {
    const Strings log = Read(c.paths, c.extra, c.status);
    ASSERT_GE(log.size(), 2u) << c.extra;
    EXPECT_THAT(log[0], HasSubstr("!!! Error - CtlFile: ")) << c.extra;
    EXPECT_THAT(log[1], HasSubstr("KORVEN.CTL, " + c.line)) << c.extra;
  }
}

}  // namespace
