/*
 * Names packets by time and moves them into place in two steps. FillTemporaryPacket must have
 * succeeded before ReleasePacket gives the file its final name, since the rename does not look at
 * the content.
 */
#include "packet/packet_file.h"

#include "dos/paths.h"
#include "dos/text_file.h"
#include "packet/packet.h"

namespace {

// Days from 1970-01-01 to the given date of the Gregorian calendar.
std::int64_t DaysSince1970(int year, int month, int day) {
  // Years are counted from March, so a leap day falls at the end of its year.
  const int y = year - (month <= 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int year_of_era = y - era * 400;
  const int day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // For 1970-01-01 the era is 4 and the day of era 135080: 584388 + 135080 - 719468 = 0.
  return static_cast<std::int64_t>(era) * 146097 + day_of_era - 719468;
}

}  // namespace

std::uint32_t PacketNumber(const DosDateTime& time) {
  const std::int64_t seconds = DaysSince1970(time.year, time.month, time.day) * 86400 +
                               time.hour * 3600 + time.minute * 60 + time.second;
  return static_cast<std::uint32_t>(seconds);
}

std::string TemporaryPacketName(std::uint32_t number) {
  return ".korven-" + EightHexDigits(number) + ".tmp";
}

std::string PacketFileName(std::uint32_t number) { return EightHexDigits(number) + ".pkt"; }

DosStatus FillTemporaryPacket(DosFile& file, const std::string& path, const std::string& bytes) {
  DosStatus status = WriteAll(file, bytes.data(), bytes.size());
  // The first failure is the one reported; the file is closed either way, and before it is erased.
  if (status == kDosOk) status = file.dos().CommitFile(file.handle());
  const DosStatus closed = file.Close();
  if (status == kDosOk) status = closed;
  if (status != kDosOk) file.dos().EraseFile(path);
  return status;
}

DosStatus ReleasePacket(Dos& dos, const std::string& directory, const std::string& temporary_name,
                        std::uint32_t number, std::string& packet_name) {
  // Returned if every name tried is taken.
  DosStatus status = kDosFileExists;
  for (std::uint32_t k = 0; k < kPacketNamesTried; ++k) {
    const std::string name = PacketFileName(number + k);
    if (LongPathExists(dos, directory + name)) continue;
    status = dos.Rename(directory + temporary_name, directory + name);
    // Passed on as it is: FinishWrittenPacket reads kDosFileNotFound as a packet already handed
    // over.
    if (status != kDosOk) return status;
    packet_name = name;
    // The packet's name must survive a crash as its data does.
    dos.CommitDirectory(directory);
    return kDosOk;
  }
  return status;
}
