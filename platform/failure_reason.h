// The system's reason for the last failed file or directory operation of a thread,
// in the words a person reads under a message box's first line ("No such file or
// directory", "Permission denied", "Is a directory", "Not a regular file").
#pragma once

#include "platform/types.h"

// Room for a reason, and for the line break in front of it.
inline constexpr ULONG FAILURE_REASON_SIZE = 320;

// Set by the file and directory operations of this layer when they fail; DosOpen
// and DosChDir clear it when they begin. Per thread, like errno.
void ClearFailureReason();
void SetFailureReason(int error);
void SetFailureReasonText(PCSZ reason);
// The reason, or "" when the last such operation did not fail.
PCSZ QueryFailureReason();

// Appends "\n" and the reason to a message text when there is one, within size.
void AppendFailureReason(PSZ text, ULONG size);

