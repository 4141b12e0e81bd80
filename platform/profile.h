// Profile services: the user profile, a store of values keyed by application and
// key name, kept as an INI file that other processes may read and write as well.
#pragma once

#include "platform/types.h"

// The profile lives in $XDG_CONFIG_HOME/Scanlet/profile.ini (without that variable,
// ~/.config/Scanlet/profile.ini). Application and key names are case-sensitive and
// may hold any character; an empty or null name matches nothing. The profile needs
// no window or message queue, so the calls work before any window exists; the
// anchor block is accepted for the callers' sake and not examined. Every call may
// be made from any thread.
//
// The file is the user's: a value is read exactly as it stands after "key=" (no
// quoting, escapes or comments inside it), and only the write calls change the
// file, each only in the line of its key (a new key goes to the end of its group,
// a new group to the end of the file), so comments, unknown lines, the spelling
// of names and the order stay. Binary values are stored as "@ByteArray(...)".
// A profile that is not a regular file (a FIFO, a device, a directory, links in a
// loop) is never opened: reads then find only the installed settings below, and
// writes fail.
//
// What a fresh desktop has installed, "PM_ControlPanel" "LogoDisplayTime" = 2000,
// reads as if the profile held it whenever the profile does not set it.

// Reads the binary value of app/key. *size holds the buffer size on entry; on
// return it holds the size of the stored value, which may exceed the buffer: then
// only the first *size-on-entry bytes are copied. The caller that expects a record
// of one size compares *size with it. A value written as text reads as its bytes
// followed by a zero. buffer may be null to ask only for the size.
// Returns TRUE when the key exists, FALSE (and *size = 0) when it does not.
BOOL WinQueryProfileData(HAB hab, PCSZ app, PCSZ key, PVOID buffer, ULONG* size);

// Stores size bytes as the exact value of app/key. data null removes the key, key
// null removes the whole application. Each write reads the file afresh (what other
// processes wrote meanwhile stays) and replaces it atomically before the call
// returns; FALSE when the file could not be written, with the reason as the
// thread's failure reason (platform/failure_reason.h).
BOOL WinWriteProfileData(HAB hab, PCSZ app, PCSZ key, const void* data, ULONG size);

// The integer value of app/key in decimal, or defaultValue when the key is missing
// or its value is not a number.
LONG WinQueryProfileInt(HAB hab, PCSZ app, PCSZ key, LONG defaultValue);

// Copies the text value of app/key (or defaultText when the key is missing; an
// empty text when that is null too) into buffer: at most bufferSize - 1 bytes and
// a terminating zero. Returns the number of bytes copied including the zero, 0 when
// nothing could be copied. Text is UTF-8, as host paths are.
ULONG WinQueryProfileString(HAB hab, PCSZ app, PCSZ key, PCSZ defaultText, PSZ buffer,
                            ULONG bufferSize);

// Stores text as the value of app/key; text null removes the key, key null the
// whole application. Text that would not read back as written (line breaks,
// blanks at either end) is stored in the binary form. FALSE as for
// WinWriteProfileData.
BOOL WinWriteProfileString(HAB hab, PCSZ app, PCSZ key, PCSZ text);

// Tests use this: points the layer at another profile file (null: back to the
// default location, taken again from the environment) and forgets everything it
// knew about the previous one, so the next call opens the file as if for the first
// time.
void PrfUseProfileFile(const char* path);

// The file the layer uses now (for tests and diagnostics); the string lives until
// the next PrfUseProfileFile.
const char* PrfQueryProfileFile();
