// Start-up, the message loop and the teardown of the program, the window title
// and the exit question.
#include "app/shell.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/follow_mode.h"
#include "app/go_to.h"
#include "app/help_window.h"
#include "app/main_window.h"
#include "app/status_line.h"
#include "app/view_state.h"
#include "app/window_geometry.h"
#include "dialogs/print_status_dialog.h"
#include "dialogs/read_status_dialog.h"
#include "dialogs/resolve_file_name.h"
#include "dialogs/search_status_dialog.h"
#include "dialogs/tab_dialog.h"
#include "document/document_loader.h"
#include "document/file_buffer.h"
#include "document/search.h"
#include "logo/logo_window.h"
#include "platform/failure_reason.h"
#include "platform/graphics.h"
#include "platform/instances.h"
#include "platform/profile.h"
#include "platform/resources.h"
#include "platform/threads.h"
#include "print/print_job.h"
#include "resources/ids.h"
#include "resources/resources.h"
#include "resources/version.h"
#include "settings/message_box.h"
#include "settings/options.h"
#include "view/display_metrics.h"
#include "view/fonts.h"
#include "view/track_selection.h"

HAB hab = 0;
HMQ hmq = 0;
HWND hwndFrame = nullptr;
HWND hwndClient = nullptr;
HWND hwndMenu = nullptr;
HWND hwndTitleBar = nullptr;
char programTitle[TITLE_SIZE] = "";
HPOINTER textPointer = nullptr;
SWCNTRL switchEntry{};
HSWITCH switchHandle = 0;

namespace {

constexpr LONG FIRST_START_COLUMNS = 100;
constexpr LONG FIRST_START_LINES = 40;
constexpr ULONG MAX_SCREENS = 16;

// The view of the program's one main window, which the document's notices and
// the search go to.
TextView& MainView() {
  return MainWindowOf(hwndClient)->mainView;
}

Document& MainDocument() {
  return MainWindowOf(hwndClient)->document;
}

char helpClassName[TITLE_SIZE] = "";
char logoClassName[TITLE_SIZE] = "";
char optionsKey[TITLE_SIZE] = "";
// Where the main window stood once placed at start-up.
WindowGeometry openedGeometry;
char printerOptionsKey[TITLE_SIZE] = "";

// The view follows the document: the lines in memory once the first block is in
// (the range grows as more arrive), an empty view once it is closed.
void OnDocumentOpened(LineCount linesInMemory) {
  MainDocument().searchHit = SearchHit{};
  ShowScreenMatches(MainDocument(), false);
  // A file that reads as UTF-8 is shown so; any other keeps the form the user
  // chose, and a 7-bit display stays one.
  if (!(displayOptions.displayMode & DISPLAY_7BIT) && FirstBlockIsUtf8(MainDocument().fileBuffer))
    displayOptions.displayMode |= DISPLAY_UTF8;
  MainWindow& w = *MainWindowOf(hwndClient);
  w.fileChanged = false;
  w.fileNotice = 0;
  ShowFollowStatus(w);
  UpdateScrollBars(MainView(), linesInMemory, FALSE, TRUE);
  UpdateTitle();
}

void OnDocumentClosed() {
  MainDocument().searchHit = SearchHit{};
  ShowScreenMatches(MainDocument(), false);
  ForgetGoTo(*MainWindowOf(hwndClient));
  ForgetSelection(MainView(), hwndClient);
  UpdateScrollBars(MainView(), LineCount{0}, TRUE, TRUE);
  // Nothing is followed any more.
  ShowFollowStatus(*MainWindowOf(hwndClient));
}

// However small the user makes the window, the menu and one line of text stay.
void SetMinimumWindowSize() {
  WinSetMinimumClientSize(hwndFrame, 0, displayMetrics.lineHeight);
}

// A new font changes the line height and the widths the ranges are made of.
void OnFontChanged() {
  UpdateScrollBars(MainView(), LinesOf(MainView().lineCount), FALSE, TRUE);
  SetMinimumWindowSize();
}

// The main window opens as it was when last closed, where that fits a present
// screen; a first start gives it 100 columns by 40 lines of the view font.
void PlaceFrame() {
  WindowGeometry saved;
  bool known = LoadWindowGeometry(hab, programTitle, &saved);
  LONG cx = FIRST_START_COLUMNS * displayMetrics.averageCharWidth +
            WinQuerySysValue(HWND_DESKTOP, SV_CXVSCROLL);
  LONG cy = FIRST_START_LINES * displayMetrics.lineHeight +
            WinQuerySysValue(HWND_DESKTOP, SV_CYMENU) +
            WinQuerySysValue(HWND_DESKTOP, SV_CYHSCROLL);
  if (WinIsWindowVisible(StatusLineOf(hwndFrame))) cy += StatusLineHeight(hwndFrame);
  RECTL screens[MAX_SCREENS];
  ULONG count = std::min<ULONG>(WinQueryScreenRects(screens, MAX_SCREENS), MAX_SCREENS);
  WindowGeometry placed = PlaceMainWindow(known ? &saved : nullptr, cx, cy, screens, count);
  WinSetWindowPos(hwndFrame, nullptr, placed.x, placed.y, placed.cx, placed.cy,
                  SWP_SIZE | SWP_MOVE | (placed.maximized ? SWP_MAXIMIZE : 0));
}

// A second instance stands a title bar lower and to the right of the first, so
// that it never hides it exactly.
void PlaceAsInstance() {
  ULONG index = QueryInstanceIndex() % 8;
  if (index == 0) return;
  SWP swp;
  WinQueryWindowPos(hwndFrame, &swp);
  LONG step = WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR) * static_cast<LONG>(index);
  WinSetWindowPos(hwndFrame, nullptr, swp.x + step, swp.y - step, 0, 0, SWP_MOVE);
}

// The search starts from the main view and brings its hits into it.
void QuerySearchView(ViewRow* topLine, ViewRowCount* visibleLines, ViewRowCount* lineCount) {
  const TextView& view = MainView();
  *topLine = view.topLine;
  *visibleLines = ViewRowCount{VisibleLines(&view)};
  *lineCount = view.lineCount;
}

void ShowSearchLine(ViewRow line) {
  InterruptFollow(*MainWindowOf(hwndClient));
  // A hit the reader has just reached may lie beyond the lines the view has heard of.
  ExtendDocument(MainView(), MainDocument().fileBuffer.linesAvailable.load());
  SetTopLine(MainView(), line, Placement::CENTER);
}

// Cut to the field and zero-padded.
void CopyToField(char* field, std::size_t size, const char* text) {
  std::memset(field, 0, size);
  std::memcpy(field, text, strnlen(text, size - 1));
}

}  // namespace

std::string FitTitle(const std::string& head, const char* path, std::size_t size) {
  static constexpr char ELLIPSIS[] = "\xE2\x80\xA6";  // U+2026, in UTF-8 as titles are
  std::size_t room = size - 1;
  std::size_t length = std::strlen(path);
  if (head.size() + length <= room) return head + path;
  std::size_t keep = room > head.size() + 3 ? room - head.size() - 3 : 0;
  const char* tail = path + length - std::min(keep, length);
  // Never half a character: continuation bytes at the cut go with it.
  while ((static_cast<unsigned char>(*tail) & 0xC0) == 0x80) ++tail;
  return head + ELLIPSIS + tail;
}

CommandLine ScanCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  bool switchesEnded = false;
  int lookedAt = 0;
  for (int i = 1; i < argc && lookedAt < 2; ++i) {
    const char* arg = argv[i];
    if (!arg) continue;
    // "--" is not one of the two arguments looked at: it only says that what
    // follows is a name, however it begins.
    if (!switchesEnded && !std::strcmp(arg, "--")) {
      switchesEnded = true;
      continue;
    }
    ++lookedAt;
    if (switchesEnded || arg[0] != '-') {
      line.file = arg;
      continue;
    }
    if (!std::strcmp(arg, "-f") || !std::strcmp(arg, "--follow")) {
      line.follow = true;
      continue;
    }
    // The first switch decides.
    if (line.request != CommandLineRequest::VIEW) continue;
    if (!std::strcmp(arg, "-h") || !std::strcmp(arg, "--help"))
      line.request = CommandLineRequest::HELP;
    else if (!std::strcmp(arg, "-v") || !std::strcmp(arg, "--version"))
      line.request = CommandLineRequest::VERSION;
    else {
      line.request = CommandLineRequest::UNKNOWN_SWITCH;
      line.unknownSwitch = arg;
    }
  }
  return line;
}

const char* UsageText() {
  return "Usage: scanlet [-f] [--] [FILE]\n"
         "Shows FILE as text, UTF-8 or 7-bit text or as a hex dump, without ever writing\n"
         "it; a file compressed with gzip, xz, zstd or bzip2 shows what it holds.\n"
         "Without FILE, File > Open chooses one.\n"
         "\n"
         "  -f, --follow   keep the end of FILE in view as it grows\n"
         "  -h, --help     show this text and exit\n"
         "  -v, --version  show the version and exit\n"
         "  --             end the options: a FILE that begins with '-' follows\n";
}

int InitApplication() {
  WinLoadString(hab, NULLHANDLE, IDS_PROGRAMTITLE, TITLE_SIZE, programTitle);
  WinLoadString(hab, NULLHANDLE, IDS_OPTIONSKEY, TITLE_SIZE, optionsKey);
  WinLoadString(hab, NULLHANDLE, IDS_PRINTEROPTIONSKEY, TITLE_SIZE, printerOptionsKey);
  WinLoadString(hab, NULLHANDLE, IDS_HELPTITLE, TITLE_SIZE, helpClassName);
  WinLoadString(hab, NULLHANDLE, IDS_LOGOTITLE, TITLE_SIZE, logoClassName);

  if (!WinRegisterClass(hab, programTitle, WNDPROC, 0, 0)) return 0;
  if (!WinRegisterClass(hab, helpClassName, HELPPROC, 0, 0)) return 0;
  if (!WinRegisterClass(hab, logoClassName, BANNERPROC, 0, 0)) return 0;

  LoadOptionRecords(hab);

  // The main window waits hidden until it is in place and its font chosen (see
  // the end), and with a logo display time until the logo's time is over.
  int showLogo = WinQueryProfileInt(hab, "PM_ControlPanel", "LogoDisplayTime", -1) != 0 ? 1 : 0;
  ULONG frameFlags = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_MINBUTTON |
                     FCF_MAXBUTTON | FCF_VERTSCROLL | FCF_HORZSCROLL | FCF_ICON | FCF_ACCELTABLE;
  hwndFrame = WinCreateStdWindow(HWND_DESKTOP, FS_ICON | FS_ACCELTABLE, &frameFlags, programTitle,
                                 programTitle, WS_CLIPSIBLINGS | WS_SAVEBITS | WS_SYNCPAINT,
                                 NULLHANDLE, ID_RESOURCE, &hwndClient);
  if (!hwndFrame) return 0;
  hwndMenu = WinWindowFromID(hwndFrame, FID_MENU);
  if (!CreateStatusLine(hab, hwndFrame)) return 0;
  SetDocumentWindows(MainDocument(), hwndFrame, hwndClient);
  WinAcceptDrops(hwndClient, TRUE);
  documentHooks = DocumentHooks{OnDocumentOpened, OnDocumentClosed, ShowReadingWindow};
  searchHooks = SearchHooks{QuerySearchView, ShowSearchLine, ShowSearchProgress};
  printHooks = PrintHooks{ShowPrintStatusWindow};
  FontStartUp(hwndFrame);
  fontChangedHook = OnFontChanged;
  // Line widths follow the tab interval as they follow the font.
  tabIntervalChangedHook = OnFontChanged;

  // Without the timed display the logo window is made only when About asks for it.
  bool logoShown = showLogo == 1 && CreateLogoWindow(showLogo, hwndFrame, hwndClient);
  if (!showLogo) SetLogoOwner(hwndFrame, hwndClient);

  textPointer = WinQuerySysPointer(HWND_DESKTOP, SPTR_TEXT, FALSE);
  WinSetPointer(HWND_DESKTOP, textPointer);
  SelectSavedFont(hwndClient);
  SetMinimumWindowSize();
  PlaceFrame();

  switchEntry = SWCNTRL{};
  switchEntry.hwnd = hwndFrame;
  switchEntry.uchVisibility = SWL_VISIBLE;
  switchEntry.fbJump = SWL_JUMPABLE;
  CopyToField(switchEntry.szSwtitle, sizeof switchEntry.szSwtitle, programTitle);
  switchHandle = WinAddSwitchEntry(&switchEntry);
  // Shown last: a window mapped earlier would stand empty while the fonts load,
  // and the desktop gives the keyboard focus only to a window that has painted.
  // Behind the logo it waits until the logo's time is over.
  if (!logoShown) WinShowWindow(hwndFrame, TRUE);
  return 1;
}

int OpenNamedFile(const std::string& candidate) {
  if (candidate.empty()) return 0;
  // The command line gives host names. The resolver reads a backslash as a
  // separator and "X:" as a drive, so a name holding either is opened exactly as
  // given or not at all: read the resolver's way, a name that is not there could
  // open another file. A directory is opened as given too, so that the user is
  // told what it is rather than left in an untitled window.
  bool readsOtherwise =
      candidate.find('\\') != std::string::npos || (candidate.size() >= 2 && candidate[1] == ':');
  struct stat info;
  bool directory = stat(candidate.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  if (readsOtherwise || directory) {
    static char hostPath[CCHMAXPATH];
    const char* given =
        FullHostPath(candidate.c_str(), hostPath, sizeof hostPath) ? hostPath : candidate.c_str();
    return OpenDocumentAt(MainDocument(), hwndFrame, given, given);
  }
  static char path[RESOLVE_PATH_SIZE];
  std::string name = candidate;
  return ResolveFileName(hwndClient, path, sizeof path, name.data()) == ResolveResult::FILE &&
         OpenDocument(MainDocument(), hwndFrame, path);
}

void OpenCommandLineFile(const std::string& candidate) {
  if (!OpenNamedFile(candidate)) UpdateTitle();
}

void RunMessageLoop() {
  QMSG qmsg;
  for (;;) {
    while (WinGetMsg(hab, &qmsg, nullptr, 0, 0)) WinDispatchMsg(hab, &qmsg);
    if (QueryExit(hwndFrame)) break;
    WinCancelShutdown(hmq, TRUE);
  }
}

void EndApplication() {
  // A session that ends without WM_CLOSE still leaves no help window behind.
  DestroyHelpWindow();
  DestroyLogoWindow();
  WinRemoveSwitchEntry(switchHandle);
  switchHandle = 0;
  // Only a window the user moved or resized is remembered: a start and an end
  // alone leave the profile as it was.
  if (!(QueryWindowGeometry(hwndFrame) == openedGeometry))
    SaveWindowGeometry(hab, programTitle, hwndFrame);
  WinDestroyWindow(hwndFrame);
  hwndFrame = hwndClient = hwndMenu = hwndTitleBar = nullptr;
  DosWaitAllThreads();
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
}

void UpdateTitle() {
  std::string text = programTitle;
  std::string entry;
  const FileBuffer& document = MainDocument().fileBuffer;
  if (document.documentName[0]) {
    // The host path is the name exactly as the host spells it (it may hold a "\").
    char shown[DOCUMENT_NAME_SIZE];
    if (document.hostPath[0])
      std::strcpy(shown, document.hostPath);
    else
      FormatShownPath(document.documentName, shown, sizeof shown);
    // Which compression the content was unpacked from, or that it was not: at
    // the end, which a long path leaves whole.
    std::string named = shown;
    Compression format = MainDocument().compression;
    if (format != Compression::NONE) {
      named += " (";
      named += CompressionName(format);
      named += MainDocument().compressed ? ")" : ", raw bytes)";
    }
    // The task list's field is shorter; its title gives way the same way.
    entry = FitTitle(text + " - ", named.c_str(), sizeof switchEntry.szSwtitle);
    text = FitTitle(text + " - ", named.c_str(), TITLE_SIZE);
  } else {
    char suffix[TITLE_SIZE];
    WinLoadString(hab, NULLHANDLE, IDS_UNTITLED, sizeof suffix, suffix);
    text += suffix;
    entry = text;
  }
  char title[TITLE_SIZE];
  CopyToField(title, sizeof title, text.c_str());
  WinSetWindowText(hwndTitleBar, title);
  CopyToField(switchEntry.szSwtitle, sizeof switchEntry.szSwtitle, entry.c_str());
  WinChangeSwitchEntry(switchHandle, &switchEntry);
  WinSetActiveWindow(HWND_DESKTOP, hwndFrame);
}

int QueryExit(HWND owner) {
  PrintJob& job = MainWindowOf(hwndClient)->printJob;
  if (job.printThreadId == 0) return 1;
  ULONG answer =
      ShowMessageBox(owner, IDS_PRINTACTIVE, nullptr, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
  if (answer == MBID_YES) return 0;
  EndPrintJob(job);
  return 1;
}

int RunScanlet(int argc, const char* const* argv) {
  CommandLine line = ScanCommandLine(argc, argv);
  switch (line.request) {
    case CommandLineRequest::HELP:
      std::fputs(UsageText(), stdout);
      return 0;
    case CommandLineRequest::VERSION:
      std::printf("Scanlet %s\n", SCANLET_VERSION);
      return 0;
    case CommandLineRequest::UNKNOWN_SWITCH:
      std::fprintf(stderr, "scanlet: unknown option '%s'\n", line.unknownSwitch.c_str());
      std::fputs(UsageText(), stderr);
      return 2;
    case CommandLineRequest::VIEW:
      break;
  }
  hab = WinInitialize(0);
  if (!hab) {
    std::fprintf(
        stderr,
        "scanlet: no display to show the window on (DISPLAY and WAYLAND_DISPLAY are unset)\n");
    return 1;
  }
  hmq = WinCreateMsgQueue(hab, 0);
  DosRegisterResources(&ProgramResources());
  if (!InitApplication()) return 2;
  PlaceAsInstance();
  openedGeometry = QueryWindowGeometry(hwndFrame);
  OpenCommandLineFile(line.file);
  if (line.follow) SetFollowMode(*MainWindowOf(hwndClient), hwndClient, true);
  // Drawn before the desktop paints the new window, so that its first picture
  // already holds the text rather than an empty page followed by a second one.
  WinUpdateWindow(hwndClient);
  RunMessageLoop();
  EndApplication();
  return 0;
}
