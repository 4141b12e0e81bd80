// What the file services call to reach printer ports. Platform sources only.
#pragma once

#include "platform/files.h"

namespace platform {

// Whether name is LPT1, LPT2 or LPT3 (any case); *port receives 1..3.
bool PrinterPortNumber(PCSZ name, USHORT* port);
BOOL OpenPrinterPort(USHORT port, HFILE* file);
bool IsPrinterPortHandle(HFILE file);
BOOL WritePrinterPort(HFILE file, const void* buffer, ULONG count, ULONG* written);
// Closes the port; for a command, waits for it to end. FALSE when the command
// failed.
BOOL ClosePrinterPort(HFILE file);

}  // namespace platform
