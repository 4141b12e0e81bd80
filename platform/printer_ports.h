// Printer ports: LPT1, LPT2 and LPT3 are names of DosOpen that reach the host
// target the user profile gives for the port, application "Printer Ports", keys
// "LPT1".."LPT3": a device or file path, or "|command", a command line run by
// /bin/sh that receives the bytes on its standard input. Without a key, LPT1 is
// /dev/lp0 where that device exists and otherwise "|lp" (the desktop's default
// printer); LPT2 and LPT3 are /dev/lp1 and /dev/lp2. A relative path in the
// profile is relative to the profile's folder, and a command runs there: the
// program's own working directory moves with the Open dialog.
//
// Opening never waits: a device that is not there, or a FIFO that nobody has
// open for reading, fails at once. Writes to a port wait for the port to take
// the bytes, and DosCancelPortWrites ends that wait from any thread. A file
// target collects jobs one after the other (bytes are added at its end). A write
// that fails for any reason (EIO, ENOSPC, EPIPE when the command has ended, ...)
// returns FALSE with the count of the bytes the port took and the failure
// reason, which names the target ("/dev/full: No space left on device");
// SIGPIPE is ignored by the program from the first port opened on.
#pragma once

#include "platform/files.h"
#include "platform/types.h"

inline constexpr PCSZ PRINTER_PORTS_APP = "Printer Ports";

// The host target of port 1..3 as the profile or the default gives it, cut to
// bufferSize - 1 bytes. FALSE for another port number.
BOOL DosQueryPortTarget(USHORT port, PSZ buffer, ULONG bufferSize);

// Whether file is an open printer port.
BOOL DosIsPrinterPort(HFILE file);

// Closing a port whose command ends with a failure (a status other than 0, a
// signal) returns FALSE with that as the failure reason, followed by the last
// line the command wrote to its standard error; a failed write of a command's
// port gives that line too.
//
// Holds (hold TRUE) or releases the port's writes: once it returns, the port
// takes no byte more until released or cancelled; a write under way waits
// where it stands and goes on with its next byte. From any thread; FALSE when
// file is not an open printer port.
BOOL DosHoldPortWrites(HFILE file, BOOL hold);

// Ends a write that waits on the port: once it returns, that write takes no
// byte more and returns FALSE with the count it wrote. A write begun after the
// cancel (the end of the job's last page) still waits for a slow or full port,
// for at most a few seconds from the cancel; then it fails with that as the
// reason. Closing the port then ends its command too, if it does not end by
// itself within a second. FALSE when file is not an open printer port.
BOOL DosCancelPortWrites(HFILE file);
