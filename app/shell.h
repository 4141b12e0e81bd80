// The program's outermost frame: the command line, start-up, the window title
// and its task-list twin, the exit question and the teardown.
#pragma once

#include <string>

#include "platform/window.h"

inline constexpr int TITLE_SIZE = 80;  // titles hold at most 79 characters

extern HAB hab;
extern HMQ hmq;
extern HWND hwndFrame;
extern HWND hwndClient;
extern HWND hwndMenu;
extern HWND hwndTitleBar;
extern char programTitle[TITLE_SIZE];
extern HPOINTER textPointer;
extern SWCNTRL switchEntry;
extern HSWITCH switchHandle;

// What the command line asks for, before any window is made: the usage or the
// version on standard output, the usage on standard error for a switch the
// program does not know, or a view of the file named.
enum class CommandLineRequest { VIEW, HELP, VERSION, UNKNOWN_SWITCH };
struct CommandLine {
  CommandLineRequest request = CommandLineRequest::VIEW;
  // Of the first two arguments, the later one that is not a switch; empty when none.
  std::string file;
  std::string unknownSwitch;  // as typed, for the message
  bool follow = false;        // -f or --follow: follow mode from the start
};
// Only the first two arguments are looked at, not counting a "--", after which
// every argument is a name even where it begins with "-". The first switch decides,
// but for -f (--follow), which goes with any other.
CommandLine ScanCommandLine(int argc, const char* const* argv);
// The usage text that --help prints, ending in a newline.
const char* UsageText();

// head and path as a title of at most size - 1 bytes: a path too long for it
// gives way at its beginning, marked with an ellipsis, so that the title still
// names the file; the cut never splits a UTF-8 character.
std::string FitTitle(const std::string& head, const char* path, std::size_t size);

// The start-up sequence; 1 on success, 0 when a class or the frame cannot be made.
int InitApplication();
// Opens a file named by the user (the command line, a file dropped on the
// window): a name that exists on the host exactly as given is opened as it is,
// any other goes through the resolver. 1 when it is open, 0 after its message.
int OpenNamedFile(const std::string& candidate);
// Opens the command-line file, or shows the untitled title.
void OpenCommandLineFile(const std::string& candidate);
// Dispatches messages until WM_QUIT arrives and QueryExit lets the program end.
void RunMessageLoop();
// The teardown after the loop: reader, task list, frame, queue, window system.
void EndApplication();

// Sets the title bar and the task-list title from documentName; activates the frame.
void UpdateTitle();
// 1 when the program may end, 0 when it must go on (asked only while printing).
int QueryExit(HWND owner);

// The whole program, as main runs it; returns the process exit code.
int RunScanlet(int argc, const char* const* argv);
