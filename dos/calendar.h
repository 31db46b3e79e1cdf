// Calendar arithmetic on the DOS date and time a host gives: whole days and
// hours between two local times, with no host call.
#ifndef KORVEN_DOS_CALENDAR_H_
#define KORVEN_DOS_CALENDAR_H_

#include <cstdint>

#include "dos/dos.h"

// Days since 1970-01-01 of a date of the Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t year, int month, int day);

// Whole hours from one local time to a later one (negative when earlier).
std::int64_t HoursBetween(const DosDateTime& from, const DosDateTime& to);

#endif  // KORVEN_DOS_CALENDAR_H_
