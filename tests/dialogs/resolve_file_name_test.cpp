// The path resolver: names typed with and without drive and directory, on a
// temporary tree, with the error boxes it shows.
#include "dialogs/resolve_file_name.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/profile.h"
#include "platform/testing.h"
#include "platform/window.h"
#include "resources/resources.h"
#include "tests/support/program_path.h"

namespace {

namespace fs = std::filesystem;

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

class ResolveTest : public testing::Test {
 protected:
  void SetUp() override {
    DosRegisterResources(&ProgramResources());
    saved = fs::current_path();
    char pattern[] = "/tmp/scanlet-resolve-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = fs::canonical(pattern).string();
    fs::create_directory(root + "/sub");
    std::ofstream(root + "/notes.txt") << "n";
    std::ofstream(root + "/sub/inner.txt") << "i";
    ASSERT_EQ(chdir(root.c_str()), 0);
    PlatformSetMessageBoxResponder([this](const MessageBoxRequest& request) {
      boxes.push_back(request);
      return MBID_OK;
    });
  }

  void TearDown() override {
    PlatformSetMessageBoxResponder({});
    fs::current_path(saved);
    fs::remove_all(root);
  }

  // "<T>" stands for the tree in display form (without "C:\"), "<H>" for the tree
  // as a host path.
  std::string Expand(const std::string& text) {
    return Replace(Replace(text, "<T>", ProgramPath(root).substr(3)), "<H>", root);
  }

  fs::path saved;
  std::string root;
  std::vector<MessageBoxRequest> boxes;
};

struct ResolveCase {
  const char* name;
  ResolveResult result;
  const char* out;       // the full path written, when the result is ResolveResult::FILE
  const char* cwd;       // the current directory afterwards
  const char* nameLeft;  // the name as the resolver leaves it
  const char* message;   // the error box's text, "" for none
};

TEST_F(ResolveTest, NamesAsTyped) {
  const ResolveCase cases[] = {
      {"notes.txt", ResolveResult::FILE, "C:\\<T>\\notes.txt", "<H>", "notes.txt", ""},
      {"Missing.TXT", ResolveResult::FILE, "C:\\<T>\\Missing.TXT", "<H>", "Missing.TXT", ""},
      {"*.txt", ResolveResult::FILE, "C:\\<T>\\*.txt", "<H>", "*.txt", ""},
      {"sub\\inner.txt", ResolveResult::FILE, "C:\\<T>\\sub\\inner.txt", "<H>/sub", "sub", ""},
      {"sub/inner.txt", ResolveResult::FILE, "C:\\<T>\\sub\\inner.txt", "<H>/sub", "sub", ""},
      {"/etc/hosts", ResolveResult::FILE, "C:\\etc\\hosts", "/etc", "/etc", ""},
      {"c:/etc/hosts", ResolveResult::FILE, "C:\\etc\\hosts", "/etc", "C:/etc", ""},
      {"C:\\etc\\hosts", ResolveResult::FILE, "C:\\etc\\hosts", "/etc", "C:\\etc", ""},
      {"c:<H>/notes.txt", ResolveResult::FILE, "C:\\<T>\\notes.txt", "<H>", "C:<H>", ""},
      {"\\rootfile", ResolveResult::FILE, "C:\\rootfile", "/", "\\rootfile", ""},
      {"", ResolveResult::NOFILE, "", "<H>", "", ""},
      {"c:", ResolveResult::NOFILE, "", "<H>", "C:", ""},
      {"sub", ResolveResult::NOFILE, "", "<H>/sub", "sub", ""},
      {"c:sub\\", ResolveResult::NOFILE, "", "<H>/sub", "C:sub", ""},
      {"\\", ResolveResult::NOFILE, "", "/", "\\", ""},
      {"SUB\\inner.txt", ResolveResult::ERROR, "", "<H>", "SUB",
       "Cannot access directory SUB\nNo such file or directory"},
      {"missing/x.txt", ResolveResult::ERROR, "", "<H>", "missing",
       "Cannot access directory missing\nNo such file or directory"},
      {"d:x.txt", ResolveResult::ERROR, "", "<H>", "D:x.txt",
       "Cannot access drive D\nNo such device"},
  };
  for (const ResolveCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(chdir(root.c_str()), 0);
    boxes.clear();
    std::string typed = Expand(c.name);
    std::vector<char> name(typed.begin(), typed.end());
    name.push_back('\0');
    char out[RESOLVE_PATH_SIZE];
    EXPECT_EQ(ResolveFileName(nullptr, out, sizeof out, name.data()), c.result);
    if (c.result == ResolveResult::FILE) {
      EXPECT_EQ(out, Expand(c.out));
    }
    EXPECT_EQ(fs::current_path().string(), Expand(c.cwd));
    EXPECT_EQ(std::string(name.data()), Expand(c.nameLeft));
    if (*c.message) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, c.message);
      EXPECT_EQ(boxes[0].caption, "Scanlet");
      EXPECT_EQ(boxes[0].style, MB_OKCANCEL | MB_ICONEXCLAMATION);
    } else {
      EXPECT_TRUE(boxes.empty());
    }
  }
}

// The host's component limit replaces the 14 characters of the original
// platform: a long name still resolves, one longer than any host name does not.
TEST_F(ResolveTest, ComponentLengthIsTheHosts) {
  struct Case {
    std::string name;
    ResolveResult result;
  } cases[] = {
      {std::string(CCHMAXCOMP, 'n'), ResolveResult::FILE},
      {std::string(CCHMAXCOMP + 1, 'n'), ResolveResult::NOFILE},
      {"sub\\" + std::string(CCHMAXCOMP, 'n'), ResolveResult::FILE},
      {"sub\\" + std::string(CCHMAXCOMP + 1, 'n'), ResolveResult::NOFILE},
      {"\\" + std::string(CCHMAXCOMP + 1, 'n'), ResolveResult::NOFILE},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(chdir(root.c_str()), 0);
    std::vector<char> name(c.name.begin(), c.name.end());
    name.push_back('\0');
    char out[RESOLVE_PATH_SIZE];
    ResolveFault fault;
    EXPECT_EQ(ResolvePath(out, sizeof out, name.data(), &fault), c.result) << c.name.size();
  }
}

// A deep directory whose path is longer than any buffer of the original platform
// must still give its full path, not a cut one naming another file.
TEST_F(ResolveTest, DeepDirectoryKeepsItsFullPath) {
  std::string deep = root;
  const std::string component(200, 'd');
  while (deep.size() < 1000) deep += "/" + component;
  fs::create_directories(deep);
  std::string typed = deep + "/file.txt";
  std::vector<char> name(typed.begin(), typed.end());
  name.push_back('\0');
  char out[RESOLVE_PATH_SIZE];
  EXPECT_EQ(ResolvePath(out, sizeof out, name.data(), nullptr), ResolveResult::FILE);
  EXPECT_EQ(out, ProgramPath(deep + "/file.txt"));
  char host[CCHMAXPATH];
  ASSERT_EQ(HostPathFromDisplay(out, host, sizeof host), TRUE);
  EXPECT_EQ(std::string(host), deep + "/file.txt");

  // A buffer too small for the directory reports it rather than cutting it.
  ASSERT_EQ(chdir(root.c_str()), 0);
  std::vector<char> again(typed.begin(), typed.end());
  again.push_back('\0');
  char small[64];
  ResolveFault fault;
  EXPECT_EQ(ResolvePath(small, sizeof small, again.data(), &fault), ResolveResult::ERROR);
  EXPECT_EQ(fault.kind, ResolveFaultKind::DIRECTORY);

  // One too small for even a drive prefix is left empty, never unterminated.
  char tiny[4];
  std::memset(tiny, 'x', sizeof tiny);
  std::string file = "file.txt";
  EXPECT_EQ(ResolvePath(tiny, sizeof tiny, file.data(), &fault), ResolveResult::NOFILE);
  EXPECT_EQ(tiny[0], '\0');
}

// Opening a file enters its folder; a port the profile names relative to itself
// must not follow.
TEST_F(ResolveTest, RelativePortsStayBesideTheProfileWhenAFileIsOpened) {
  std::string usual = PrfQueryProfileFile();
  fs::create_directory(root + "/conf");
  std::ofstream(root + "/conf/profile.ini")
      << "[Printer Ports]\nLPT1=rel.txt\nLPT2=|cat > rel-command.txt\n";
  PrfUseProfileFile((root + "/conf/profile.ini").c_str());
  char out[RESOLVE_PATH_SIZE];
  std::string name = "sub/inner.txt";
  ASSERT_EQ(ResolvePath(out, sizeof out, name.data(), nullptr), ResolveResult::FILE);
  ASSERT_EQ(fs::current_path(), fs::path(root + "/sub"));

  for (const char* port : {"LPT1", "LPT2"}) {
    HFILE file = 0;
    ULONG action = 0;
    ASSERT_TRUE(DosOpen(port, &file, &action, 0, 0,
                        OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW,
                        OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE))
        << port;
    ULONG written = 0;
    EXPECT_TRUE(DosWrite(file, port, 4, &written));
    EXPECT_TRUE(DosClose(file));  // a command has ended when this returns
  }
  auto text = [](const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(text(root + "/conf/rel.txt"), "LPT1");
  EXPECT_EQ(text(root + "/conf/rel-command.txt"), "LPT2");
  EXPECT_FALSE(fs::exists(root + "/sub/rel.txt"));
  EXPECT_FALSE(fs::exists(root + "/sub/rel-command.txt"));
  PrfUseProfileFile(usual.c_str());
}

}  // namespace
