#include "dos/calendar.h"

namespace {

std::int64_t SecondsOf(const DosDateTime& time) {
  return ((DaysFromCivil(time.year, time.month, time.day) * 24 + time.hour) * 60 + time.minute) *
             60 +
         time.second;
}

}  // namespace

std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
  const std::int64_t y = month <= 2 ? year - 1 : year;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t year_of_era = y - era * 400;
  const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

std::int64_t HoursBetween(const DosDateTime& from, const DosDateTime& to) {
  return (SecondsOf(to) - SecondsOf(from)) / 3600;
}
