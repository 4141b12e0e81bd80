// The profile from a file of any bytes, as a person or another program may have
// left it: the reads terminate and stay in their buffers, the option records load
// as usable values, and a record or a text written next to whatever is there reads
// back byte for byte.
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/profile.h"
#include "settings/options.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
  // In memory where there is room: every profile write is flushed to its disk.
  static const std::string path = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                                  std::string("/scanlet-fuzz-profile-") + std::to_string(getpid()) +
                                  ".ini";
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(input), static_cast<std::streamsize>(size));
  PrfUseProfileFile(path.c_str());
  const HAB hab = 1;

  BYTE record[50 + 8];
  std::memset(record, 0x55, sizeof record);
  ULONG got = 50;
  if (WinQueryProfileData(hab, "Scanlet", "Options", record, &got))
    for (std::size_t i = 50; i < sizeof record; ++i) Check(record[i] == 0x55);
  char text[16 + 8];
  std::memset(text, 0x55, sizeof text);
  ULONG copied = WinQueryProfileString(hab, "Printer Ports", "LPT1", "", text, 16);
  Check(copied >= 1 && copied <= 16 && text[copied - 1] == '\0' && text[16] == 0x55);
  WinQueryProfileInt(hab, "PM_ControlPanel", "LogoDisplayTime", -1);

  LoadOptionRecords(hab);
  DisplayOptions display = displayOptions;
  ValidateDisplayOptions(&display);
  Check(std::memcmp(&display, &displayOptions, sizeof display) == 0);
  PrinterOptions printer = printerOptions;
  ValidatePrinterOptions(&printer);
  Check(std::memcmp(&printer, &printerOptions, sizeof printer) == 0);

  std::size_t length = std::min<std::size_t>(size, 64);
  if (WinWriteProfileData(hab, "Fuzz", "Bytes", input, static_cast<ULONG>(length))) {
    PrfUseProfileFile(path.c_str());
    BYTE back[64];
    ULONG backSize = sizeof back;
    Check(WinQueryProfileData(hab, "Fuzz", "Bytes", back, &backSize));
    Check(backSize == length && std::memcmp(back, input, length) == 0);
  }
  // Any text without a zero in it, as a port line could be.
  std::string typed(reinterpret_cast<const char*>(input), length);
  typed = typed.substr(0, typed.find('\0'));
  if (WinWriteProfileString(hab, "Fuzz", "Text", typed.c_str())) {
    PrfUseProfileFile(path.c_str());
    char back[65];
    WinQueryProfileString(hab, "Fuzz", "Text", "", back, sizeof back);
    Check(typed == back);
  }
  return 0;
}
