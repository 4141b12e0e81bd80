// The 17-character date-and-time text of a packed file date and time.
#include "document/file_date_time.h"

namespace {

// Builds the text left to right through one advancing pointer, each TwoDigits call storing two
// characters and returning the position after them.
char* TwoDigits(unsigned value, char fill, char* out) {
  value %= 100;
  out[0] = value >= 10 ? static_cast<char>('0' + value / 10) : fill;
  out[1] = static_cast<char>('0' + value % 10);
  return out + 2;
}

}  // namespace

int FormatFileDateTime(const FTIME& time, const FDATE& date, char* buffer) {
  unsigned hour = time.hours;
  // Taken before the hour is reduced, since 13 becomes 1 below.
  bool afternoon = hour >= 12;
  if (hour > 12) hour -= 12;
  char* out = buffer;
  out = TwoDigits(date.month, '0', out);
  *out++ = '/';
  out = TwoDigits(date.day, '0', out);
  *out++ = '/';
  // A stored year of 45 gives 2025, of which TwoDigits keeps 25.
  out = TwoDigits(date.year + 1980u, '0', out);
  *out++ = ' ';
  out = TwoDigits(hour, ' ', out);
  *out++ = ':';
  out = TwoDigits(time.minutes, '0', out);
  *out++ = ' ';
  *out++ = afternoon ? 'p' : 'a';
  *out++ = 'm';
  *out = '\0';
  return static_cast<int>(out - buffer);
}
