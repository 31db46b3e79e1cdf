/*
 * Runs ReadZipDiz on archives built in memory and checks the status and text it returns. BuildZip
 * makes the archive from test entries whose declared size, CRC, flags or method may differ from
 * the real data, and two helpers patch the finished bytes where the records themselves must be
 * wrong. ReadFromBytes then serves the bytes as the reading function. The later tests count the
 * bytes read or make a chosen read fail.
 */
#include "bbs/zip_diz.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testing/zip_archive.h"

namespace {

constexpr char kDiz[] = "NODELIST for day 045\r\nof zone 2\r\n";

// Runs of zeros deflate to a tiny fraction of their size, so a large text still passes the bound
// on compressed bytes.
std::string Zeros(std::size_t size) { return std::string(size, '\0'); }

DizRead Read(const std::string& archive) {
  // The reader holds the function by reference; the temporary lives until ReadZipDiz has returned.
  return ReadZipDiz(ReadFromBytes(archive), static_cast<std::int64_t>(archive.size()));
}

// The archive's central directory offset, in its end record, moved.
std::string WithDirectoryAt(std::string archive, std::uint32_t offset) {
  // Holds only for an archive without a comment, where the 22-byte end record is the very end. The
  // directory offset is its little-endian field at byte 16.
  const std::size_t end = archive.size() - 22;
  for (int k = 0; k < 4; ++k) archive[end + 16 + k] = static_cast<char>((offset >> (8 * k)) & 0xff);
  return archive;
}

// The ZIP64 locator before the end record, its signature overwritten.
std::string WithoutZip64Locator(std::string archive) {
  // The locator is the 20 bytes just before the end record. Once the end record defers to ZIP64, a
  // bad locator is damage and not a reason to fall back on the classic fields.
  archive[archive.size() - 22 - 20] = 'X';
  return archive;
}

TEST(ZipDizTest, FindsTheRootDizAndRefusesWhatIsNotSound) {
  struct Case {
    const char* label;
    std::string archive;
    DizStatus status;
  };
  const ZipTestEntry diz{"FILE_ID.DIZ", kDiz};
  const ZipTestEntry other{"NODELIST.045", "some nodelist text\r\n"};
  ZipTestEntry bomb{"FILE_ID.DIZ", Zeros(4 * 1024 * 1024)};
  // 100 passes the check of declared sizes, so Inflate has to stop it: it gives the stream room
  // for 101 bytes, and the 101st proves that the text goes on.
  bomb.declared_size = 100;
  ZipTestEntry honest_bomb{"FILE_ID.DIZ", Zeros(kMaxDizBytes + 1)};
  ZipTestEntry encrypted = diz;
  encrypted.flags = 1;
  ZipTestEntry bzip2 = diz;
  bzip2.method = 12;
  ZipTestEntry gigabyte = diz;
  gigabyte.declared_size = 1 << 30;
  ZipTestEntry wrong_crc = diz;
  wrong_crc.declared_crc = 0x12345678;
  ZipTestEntry short_of_declared = diz;
  // kDiz has 33 bytes and sizeof adds its closing zero, so 44 are declared. The stream ends
  // properly at 33, and the comparison of sizes refuses it before the CRC is looked at.
  short_of_declared.declared_size = sizeof kDiz + 10;
  ZipTestEntry not_deflate = {"FILE_ID.DIZ", "these bytes are no deflate stream", false};
  // Stored as plain bytes but marked as deflated, so they reach inflate, which finds no proper end
  // of stream.
  not_deflate.method = 8;
  const std::string sound = BuildZip({other, diz});
  // The signature in the archive comment has only 10 bytes from its start to the end, fewer than
  // an end record's 22, so the backward search begins before it. Offset 0x7fffffff fails the
  // bounds check before the directory is read; offset 3 passes it and fails on the first header's
  // signature.
  const Case cases[] = {
      {"deflated at the root", sound, DizStatus::kFound},
      {"stored, small letters", BuildZip({{"file_id.diz", kDiz, false}}), DizStatus::kFound},
      {"behind an archive comment", BuildZip({other, diz}, "a comment PK\x05\x06 in it"),
       DizStatus::kFound},
      {"in a folder only", BuildZip({other, {"DOCS/FILE_ID.DIZ", kDiz}}), DizStatus::kNoDiz},
      {"with a dot-dot path", BuildZip({{"../FILE_ID.DIZ", kDiz}}), DizStatus::kNoDiz},
      {"with an absolute path", BuildZip({{"/FILE_ID.DIZ", kDiz}}), DizStatus::kNoDiz},
      {"with a backslash path", BuildZip({{"..\\FILE_ID.DIZ", kDiz}}), DizStatus::kNoDiz},
      {"ZIP64 records", BuildZip({other, diz}, "", true), DizStatus::kFound},
      {"ZIP64 without its locator", WithoutZip64Locator(BuildZip({other, diz}, "", true)),
       DizStatus::kDamaged},
      {"no DIZ", BuildZip({other}), DizStatus::kNoDiz},
      {"empty archive", BuildZip({}), DizStatus::kNoDiz},
      {"no archive", "FILE_ID.DIZ is not in here\r\n", DizStatus::kNotAZip},
      {"empty file", "", DizStatus::kNotAZip},
      {"cut short", sound.substr(0, sound.size() / 2), DizStatus::kNotAZip},
      {"encrypted", BuildZip({encrypted}), DizStatus::kEncrypted},
      {"bzip2", BuildZip({bzip2}), DizStatus::kUnsupported},
      {"declared a gigabyte", BuildZip({gigabyte}), DizStatus::kTooLarge},
      {"inflates past what it declares", BuildZip({bomb}), DizStatus::kTooLarge},
      {"declares past the bound", BuildZip({honest_bomb}), DizStatus::kTooLarge},
      {"wrong CRC", BuildZip({wrong_crc}), DizStatus::kDamaged},
      {"shorter than declared", BuildZip({short_of_declared}), DizStatus::kDamaged},
      {"no deflate stream", BuildZip({not_deflate}), DizStatus::kDamaged},
      {"directory offset past its end", WithDirectoryAt(sound, 0x7fffffff), DizStatus::kDamaged},
      {"directory offset in the data", WithDirectoryAt(sound, 3), DizStatus::kDamaged},
  };
  for (const Case& c : cases) {
    const DizRead read = Read(c.archive);
    EXPECT_EQ(read.status, c.status) << c.label;
    // The text must be empty for a refusal even when data was already inflated, as with the wrong
    // CRC.
    if (c.status == DizStatus::kFound)
      EXPECT_EQ(read.text, kDiz) << c.label;
    else
      EXPECT_EQ(read.text, "") << c.label;
  }
}

TEST(ZipDizTest, FirstRootEntryOfTheNameCounts) {
  // Names are compared whole, so the one in a folder is too long to match. The search ends at the
  // second entry and never gets to the third.
  const DizRead read = Read(BuildZip({{"SUB/FILE_ID.DIZ", "in a folder"},
                                      {"File_Id.Diz", "the first"},
                                      {"FILE_ID.DIZ", "the second"}}));
  EXPECT_EQ(read.status, DizStatus::kFound);
  EXPECT_EQ(read.text, "the first");
}

// Only the end record, the directory and the DIZ are read, however large
// the archive's other entries are.
TEST(ZipDizTest, ReadsOnlyTheDirectoryAndTheDiz) {
  const std::string archive =
      BuildZip({{"BIG.BIN", std::string(8 * 1024 * 1024, 'x'), false}, {"FILE_ID.DIZ", kDiz}});
  std::int64_t bytes_read = 0;
  const DizRead read =
      ReadZipDiz(ReadFromBytes(archive, &bytes_read), static_cast<std::int64_t>(archive.size()));
  EXPECT_EQ(read.status, DizStatus::kFound);
  // The search for the end record takes at most 65557 bytes (22 plus the longest comment); the
  // directory, local header and DIZ add a few hundred.
  EXPECT_LT(bytes_read, 128 * 1024);
}

TEST(ZipDizTest, RefusedReadIsUnreadable) {
  const std::string archive = BuildZip({{"FILE_ID.DIZ", kDiz}});
  // A small archive takes four reads: the tail, the directory in one window, the local header and
  // the data. Each fails in turn.
  for (int failing = 0; failing < 4; ++failing) {
    int calls = 0;
    const ReadAtFunction read_at = [&](std::int64_t offset, void* buffer, std::size_t count) {
      // The type is spelled out because both returns of the lambda must have the same one.
      if (calls++ == failing) return std::int64_t{-1};
      return ReadFromBytes(archive)(offset, buffer, count);
    };
    const DizRead read = ReadZipDiz(read_at, static_cast<std::int64_t>(archive.size()));
    if (calls > failing)
      EXPECT_EQ(read.status, DizStatus::kUnreadable) << "read " << failing;
    else
      EXPECT_EQ(read.status, DizStatus::kFound) << "read " << failing;
  }
}

}  // namespace
