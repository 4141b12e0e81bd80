// The start-up benchmark: the real program started under the X server it finds
// ($DISPLAY), with or without a window manager, timed from the exec to its main
// window mapped with its title and to the first text painted in it, against the
// bare Qt window program built beside it, the two in turn in the same run.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "bench/bench.h"

extern char** environ;

namespace {

// Far more than a start takes even on a loaded machine (a start under a window
// manager at a load of 50 once took more than 20 s), so reaching it means a hang.
constexpr double TIMEOUT_S = 60;

struct Timing {
  double windowMs = -1;
  double paintMs = -1;
  double exitMs = -1;  // from the window going away to the end of the process
};

// The close request a window manager sends when the user closes a window.
struct CloseRequest {
  xcb_atom_t protocols = 0;
  xcb_atom_t deleteWindow = 0;
};

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  if (!reply) return 0;
  xcb_atom_t atom = reply->atom;
  std::free(reply);
  return atom;
}

// Closes w as its close button does, and times the process out of its window:
// from the window's unmapping (or destruction, whichever is seen first) to the
// end of the process. Ends the process when it has not ended by the limit.
double CloseAndTimeExit(xcb_connection_t* c, xcb_window_t w, const CloseRequest& close,
                        pid_t pid) {
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = w;
  message.type = close.protocols;
  message.data.data32[0] = close.deleteWindow;
  message.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(c, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
  xcb_flush(c);
  double start = BenchSeconds(), gone = -1;
  while (BenchSeconds() - start < TIMEOUT_S) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
      uint8_t type = event->response_type & 0x7F;
      xcb_window_t about = type == XCB_UNMAP_NOTIFY
                               ? reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window
                           : type == XCB_DESTROY_NOTIFY
                               ? reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window
                               : 0;
      if (about == w && gone < 0) gone = BenchSeconds();
      std::free(event);
    }
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      double ended = BenchSeconds();
      // A process that ends first takes its windows with it.
      return gone < 0 ? 0 : (ended - gone) * 1000;
    }
    usleep(100);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

std::filesystem::path ProgramFolder() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

std::string WindowName(xcb_connection_t* c, xcb_window_t w) {
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      c, xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
  if (!reply) return "";
  std::string name(static_cast<const char*>(xcb_get_property_value(reply)),
                   xcb_get_property_value_length(reply));
  std::free(reply);
  return name;
}

// Mapped, and so are all its ancestors: its pixels can be read.
bool IsViewable(xcb_connection_t* c, xcb_window_t w) {
  xcb_get_window_attributes_reply_t* reply =
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
  if (!reply) return false;
  bool viewable = reply->map_state == XCB_MAP_STATE_VIEWABLE;
  std::free(reply);
  return viewable;
}

// Whether the part of w given holds text. FALSE also while the window cannot be
// read yet.
bool ShowsText(xcb_connection_t* c, xcb_window_t w, int x, int y, int width, int height) {
  xcb_get_image_reply_t* reply = xcb_get_image_reply(
      c,
      xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, static_cast<int16_t>(x),
                    static_cast<int16_t>(y), static_cast<uint16_t>(width),
                    static_cast<uint16_t>(height), ~0u),
      nullptr);
  if (!reply) return false;
  bool found = PixelsShowText(xcb_get_image_data(reply), xcb_get_image_data_length(reply));
  std::free(reply);
  return found;
}

// One start: exec, the window with its title, the first text; then the window
// is closed as a user closes it, and the process must end.
Timing RunOnce(xcb_connection_t* c, const CloseRequest& close, const std::vector<std::string>& args,
               const std::string& titlePrefix, bool textBelowMenu, char** env) {
  Timing timing;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  xcb_flush(c);
  double start = BenchSeconds();
  pid_t pid;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), env) != 0) return timing;

  // Every top-level window the program makes is created on the root. A window
  // manager then moves it into a frame of its own before mapping it, so that its
  // map is not seen on the root: whether it is mapped is asked of the window.
  std::set<xcb_window_t> created;
  xcb_window_t main = 0;
  int x = 0, y = 0, width = 0, height = 0;
  while (BenchSeconds() - start < TIMEOUT_S) {
    bool seen = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
      seen = true;
      if ((event->response_type & 0x7F) == XCB_CREATE_NOTIFY) {
        auto* e = reinterpret_cast<xcb_create_notify_event_t*>(event);
        uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, e->window, XCB_CW_EVENT_MASK, &mask);
        created.insert(e->window);
      }
      std::free(event);
    }
    if (!main) {
      // Names and map states are looked at on every turn: a title set or a map
      // made before its window was watched sends no event.
      for (xcb_window_t w : created) {
        if (WindowName(c, w).rfind(titlePrefix, 0) == 0 && IsViewable(c, w)) {
          main = w;
          timing.windowMs = (BenchSeconds() - start) * 1000;
          xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
          if (g) {
            width = g->width;
            height = g->height;
            std::free(g);
          }
          // The file's first lines stand at the top left, below the menu bar;
          // without a file the only text is the menu's. The bare window has no
          // menu: its lines begin at the top.
          if (textBelowMenu) {
            y = height / 16;
            width /= 2;
            height = height / 2 - y;
          }
          break;
        }
      }
    }
    if (main && width > 0 && height > 0 && ShowsText(c, main, x, y, width, height)) {
      timing.paintMs = (BenchSeconds() - start) * 1000;
      break;
    }
    if (!seen) usleep(200);
  }
  if (timing.paintMs >= 0) {
    timing.exitMs = CloseAndTimeExit(c, main, close, pid);
  } else {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  return timing;
}

double Median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

// startup [-n RUNS] [cold] [FILE]: RUNS pairs (7 unless given) after one warm-up
// pair; the figures are medians. "cold" removes the program's font table before
// each of its starts, as the first start after installing or after the fonts
// changed finds it.
int BenchStartup(int argc, char** argv) {
  int runs = 7;
  bool cold = false;
  const char* file = nullptr;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "-n") == 0 && i + 1 < argc)
      runs = std::max(1, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "cold") == 0)
      cold = true;
    else
      file = argv[i];
  }
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (!c || xcb_connection_has_error(c)) {
    std::fprintf(stderr, "startup: no X display (DISPLAY=%s)\n",
                 getenv("DISPLAY") ? getenv("DISPLAY") : "");
    return 1;
  }
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
  CloseRequest close{Atom(c, "WM_PROTOCOLS"), Atom(c, "WM_DELETE_WINDOW")};

  // A fresh profile without the start-up logo, as a user who turned it off has;
  // the desktop's own platform, not the offscreen one of the other benchmarks.
  char folder[] = "/tmp/scanlet-startup-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  std::filesystem::create_directories(std::string(folder) + "/Scanlet");
  std::ofstream(std::string(folder) + "/Scanlet/profile.ini")
      << "[PM_ControlPanel]\nLogoDisplayTime=0\n";
  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    if (entry.rfind("QT_QPA_PLATFORM=", 0) == 0 || entry.rfind("XDG_CONFIG_HOME=", 0) == 0 ||
        entry.rfind("XDG_RUNTIME_DIR=", 0) == 0)
      continue;
    envText.push_back(entry);
  }
  envText.push_back(std::string("XDG_CONFIG_HOME=") + folder);
  envText.push_back(std::string("XDG_RUNTIME_DIR=") + folder);
  std::vector<char*> env;
  for (std::string& e : envText) env.push_back(e.data());
  env.push_back(nullptr);

  std::filesystem::path here = ProgramFolder();
  std::vector<std::string> program{(here / "scanlet").string()};
  std::vector<std::string> floor{(here / "scanlet-bench-floor").string()};
  if (file) {
    program.push_back(file);
    floor.push_back(file);
  }
  std::vector<double> windowMs, paintMs, floorWindowMs, floorMs, pairRatios, exitMs, floorExitMs;
  std::string fontCache = std::string(folder) + "/Scanlet/fonts.cache";
  for (int run = 0; run <= runs; ++run) {
    if (cold) std::filesystem::remove(fontCache);
    Timing a = RunOnce(c, close, program, "Scanlet", file != nullptr, env.data());
    Timing b = RunOnce(c, close, floor, "Bare window", false, env.data());
    const char* failure = a.paintMs < 0   ? "the program did not show its text"
                          : b.paintMs < 0 ? "the bare window did not show its text"
                          : a.exitMs < 0  ? "the program did not end when its window was closed"
                          : b.exitMs < 0  ? "the bare window did not end when it was closed"
                                          : nullptr;
    if (failure) {
      std::fprintf(stderr, "startup: %s within %.0f s\n", failure, TIMEOUT_S);
      std::filesystem::remove_all(folder);
      return 1;
    }
    if (run == 0) continue;  // the warm-up
    windowMs.push_back(a.windowMs);
    paintMs.push_back(a.paintMs);
    floorWindowMs.push_back(b.windowMs);
    floorMs.push_back(b.paintMs);
    pairRatios.push_back(a.paintMs / b.paintMs);
    exitMs.push_back(a.exitMs);
    floorExitMs.push_back(b.exitMs);
  }
  xcb_disconnect(c);
  std::filesystem::remove_all(folder);
  std::printf("runs %d%s\n", runs, cold ? " cold" : "");
  std::printf("window_ms %.1f\n", Median(windowMs));
  std::printf("paint_ms %.1f\n", Median(paintMs));
  std::printf("floor_window_ms %.1f\n", Median(floorWindowMs));
  std::printf("floor_ms %.1f\n", Median(floorMs));
  std::printf("ratio %.2f\n", Median(paintMs) / Median(floorMs));
  // The same pair by pair: steadier while the machine's speed drifts.
  std::printf("pair_ratio %.2f\n", Median(pairRatios));
  // Closed as a user closes them: how long each process outlived its window.
  std::printf("exit_ms %.1f\n", Median(exitMs));
  std::printf("floor_exit_ms %.1f\n", Median(floorExitMs));
  return 0;
}
