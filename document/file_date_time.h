// The date-and-time text of a file's last change, shared by the File Statistics
// dialog and the printed page header. Pure and reentrant.
#pragma once

#include "platform/directories.h"

// 17 characters and the terminating zero.
inline constexpr int FILE_DATE_TIME_LENGTH = 17;
inline constexpr int FILE_DATE_TIME_BUFFER_SIZE = FILE_DATE_TIME_LENGTH + 1;

// "MM/DD/YY HH:MM am": month, day and the year's last two digits zero-filled; the
// hour on a 12-hour clock with a leading space below 10 (0 to 11 am, 12 to 23 pm,
// 12 itself pm, midnight 0). Seconds are not shown. The packed values are only
// read, so the same time can be formatted for every page of a print job. Returns
// the length written; buffer of at least FILE_DATE_TIME_BUFFER_SIZE bytes.
int FormatFileDateTime(const FTIME& time, const FDATE& date, char* buffer);
