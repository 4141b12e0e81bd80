// The date-and-time text of the File Statistics dialog and the page header.
#include "document/file_date_time.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Text(unsigned year, unsigned month, unsigned day, unsigned hours, unsigned minutes,
                 unsigned seconds = 0) {
  // The year is kept as an offset from 1980, so 1991 is stored as 11; the seven bits of the field
  // end at 127, which is 2107.
  FDATE date{static_cast<USHORT>(day), static_cast<USHORT>(month),
             static_cast<USHORT>(year - 1980)};
  // A file time counts seconds in steps of two, so 58 is stored as 29.
  FTIME time{static_cast<USHORT>(seconds / 2), static_cast<USHORT>(minutes),
             static_cast<USHORT>(hours)};
  char buffer[FILE_DATE_TIME_BUFFER_SIZE];
  int length = FormatFileDateTime(time, date, buffer);
  // The length is the same for every case, since a one-digit hour is padded with a space.
  EXPECT_EQ(length, FILE_DATE_TIME_LENGTH);
  return buffer;
}

TEST(FileDateTimeTest, TwelveHourClockAndZeroFilledDate) {
  // Noon shows as 12 pm, but the hour after midnight shows as 0, not 12. The years 1980 and 2107
  // are the ends of the range, and 2107 shows as 07.
  struct Case {
    unsigned year, month, day, hours, minutes, seconds;
    const char* text;
  } cases[] = {
      {1991, 3, 7, 14, 5, 0, "03/07/91  2:05 pm"},   {1991, 3, 7, 12, 0, 0, "03/07/91 12:00 pm"},
      {1991, 3, 7, 0, 30, 0, "03/07/91  0:30 am"},   {1991, 3, 7, 9, 7, 58, "03/07/91  9:07 am"},
      {1991, 3, 7, 11, 59, 0, "03/07/91 11:59 am"},  {1991, 3, 7, 23, 59, 0, "03/07/91 11:59 pm"},
      {2005, 12, 31, 13, 0, 0, "12/31/05  1:00 pm"}, {2000, 1, 1, 10, 0, 0, "01/01/00 10:00 am"},
      {1980, 1, 1, 0, 0, 0, "01/01/80  0:00 am"},    {2107, 12, 31, 23, 59, 0, "12/31/07 11:59 pm"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Text(c.year, c.month, c.day, c.hours, c.minutes, c.seconds), c.text)
        << c.year << "-" << c.month << "-" << c.day << " " << c.hours << ":" << c.minutes;
}

}  // namespace
