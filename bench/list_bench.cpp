// The list benchmark: the Open dialog's directory and file lists filled for a
// directory as the dialog fills them, against a plain loop that reads the
// directory's names and sorts them.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/shell.h"
#include "bench/bench.h"
#include "dialogs/open_dialog.h"
#include "platform/benchmark.h"
#include "platform/dialog.h"
#include "platform/resources.h"
#include "platform/testing.h"
#include "resources/ids.h"
#include "resources/resources.h"

namespace {

constexpr int ROUNDS = 5;

// Leaves every message to the default handling, so the lists are filled by ListSeconds alone and
// not also by the dialog's own start-up.
MRESULT IdleDialog(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

double FloorSeconds(std::size_t* names) {
  double start = BenchSeconds();
  DIR* dir = opendir(".");
  if (!dir) return -1;
  // Every name that readdir gives is kept, "." and ".." and subdirectories too, so the entries
  // reported can exceed the files listed.
  std::vector<std::string> all;
  while (struct dirent* entry = readdir(dir)) all.emplace_back(entry->d_name);
  closedir(dir);
  std::sort(all.begin(), all.end());
  *names = all.size();
  return BenchSeconds() - start;
}

// Both lists filled and drawn once, as one Open dialog shows them.
double ListSeconds(HWND dlg, LONG* files) {
  static char path[RESOLVE_PATH_SIZE];
  // Each round must read the directory afresh; a listing kept from the round before would make the
  // later ones look too fast.
  PlatformForgetDirectoryListing();
  double start = BenchSeconds();
  if (!ListDrivesAndDirs(dlg, path, -1, -1, TRUE)) return -1;
  ListFiles(dlg, -1, "*.*");
  // Part of the measured time: drawing waits in the message queue until it is run here.
  PlatformRunUntilIdle();
  *files = static_cast<LONG>(WinSendDlgItemMsg(dlg, 102, LM_QUERYITEMCOUNT, 0, 0));
  return BenchSeconds() - start;
}

}  // namespace

int BenchList(int argc, char** argv) {
  if (argc < 1) return 2;
  // Both sides work on the current directory, the floor through "." and the dialog through "*.*",
  // so the change must come before either.
  if (chdir(argv[0]) != 0) {
    std::perror(argv[0]);
    return 1;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  hab = WinInitialize(0);
  if (!hab) return 1;
  hmq = WinCreateMsgQueue(hab, 0);
  DosRegisterResources(&ProgramResources());
  PlatformSetMessageBoxResponder([](const MessageBoxRequest& r) {
    std::fprintf(stderr, "message: %s\n", r.text.c_str());
    return MBID_OK;
  });
  HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, IdleDialog, NULLHANDLE, IDD_OPEN, nullptr);
  if (!dlg) return 1;
  // Shown and drawn once before the rounds, so that the dialog's first appearance is not in any
  // figure.
  WinShowWindow(dlg, TRUE);
  PlatformRunUntilIdle();

  // Starts above any real time, so the first round replaces it. A failed round returns -1, which
  // no later minimum can undo: 0.03, -1, 0.02 ends as -1 and is caught after the loop.
  double list = 1e9, floor = 1e9;
  std::size_t names = 0;
  LONG files = 0;
  for (int round = 0; round < ROUNDS; ++round) {
    // The floor runs first in each round, so the directory has already been read once when the
    // lists are timed.
    floor = std::min(floor, FloorSeconds(&names));
    list = std::min(list, ListSeconds(dlg, &files));
  }
  if (list < 0 || floor <= 0) return 1;
  std::printf("entries %zu\n", names);
  std::printf("files_listed %ld\n", static_cast<long>(files));
  BenchReport("list_s", list);
  BenchReport("floor_s", floor);
  std::printf("ratio %.2f\n", list / floor);
  WinDestroyWindow(dlg);
  return 0;
}
