// The view font: which fonts make up the face table, creating and selecting a
// choice, the metrics that follow it, and the display's own fonts.
#include "view/fonts.h"

#include <gtest/gtest.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/fonts.h"
#include "platform/fonts_testing.h"
#include "platform/graphics.h"
#include "platform/profile.h"
#include "platform/testing.h"
#include "platform/window.h"
#include "settings/options.h"
#include "view/display_metrics.h"
#include "view/measure_text.h"

namespace {

MRESULT TestClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

FONTMETRICS Font(const char* face, SHORT decipoints, LONG match) {
  FONTMETRICS m{};
  std::strncpy(m.szFacename, face, FACESIZE - 1);
  std::strncpy(m.szFamilyname, face, FACESIZE - 1);
  m.sNominalPointSize = decipoints;
  m.lMatch = match;
  return m;
}

std::vector<std::string> FaceNames() {
  return {fontTable.faceNames.begin(), fontTable.faceNames.end()};
}

// The face of the table with that name; -1 when there is none.
SHORT FaceIndexOf(const char* name) {
  std::vector<std::string> names = FaceNames();
  auto found = std::find(names.begin(), names.end(), name);
  return found == names.end() ? -1 : static_cast<SHORT>(found - names.begin());
}

class FontsTest : public testing::Test {
 protected:
  void SetUp() override {
    PlatformUseDesktopFonts();
    HAB hab = WinInitialize(0);
    ASSERT_NE(hab, 0u);
    WinCreateMsgQueue(hab, 0);
    WinRegisterClass(hab, "FontsTestClient", TestClientProc, 0, 0);
    ULONG flags = FCF_TITLEBAR;
    frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "FontsTestClient", "Fonts", 0, NULLHANDLE,
                               0, &client);
    ASSERT_NE(frame, nullptr);
    WinSetWindowPos(frame, nullptr, 0, 0, 400, 300, SWP_SIZE | SWP_MOVE | SWP_SHOW);
    HPS hps = WinGetPS(client);
    LONG caps[2] = {0, 0};
    DevQueryCaps(GpiQueryDevice(hps), CAPS_HORIZONTAL_FONT_RES, 2, caps);
    WinReleasePS(hps);
    xRes = static_cast<SHORT>(caps[0]);
    yRes = static_cast<SHORT>(caps[1]);
    fontChoice = FontChoice{};
    displayMetrics = DisplayMetrics{};
  }
  // The table as the Font dialog offers it, after a start built its first face.
  void CompleteTable() {
    HPS hps = WinGetPS(client);
    CompleteFontTable(hps);
    WinReleasePS(hps);
  }
  void TearDown() override {
    PlatformUseDesktopFonts();
    PlatformSetMessageBoxResponder({});
    WinDestroyWindow(frame);
    PlatformRunUntilIdle(200);
  }
  // A font of the display's resolution.
  FONTMETRICS Screen(const char* face, SHORT decipoints, LONG match) {
    FONTMETRICS m = Font(face, decipoints, match);
    m.sXDeviceRes = xRes;
    m.sYDeviceRes = yRes;
    return m;
  }
  void Enumerate(const std::vector<FONTMETRICS>& fonts) {
    PlatformSetFontList(fonts.data(), static_cast<LONG>(fonts.size()));
    HPS hps = WinGetPS(frame);
    EnumerateFonts(hps);
    WinReleasePS(hps);
  }

  HWND frame = nullptr;
  HWND client = nullptr;
  SHORT xRes = 0;
  SHORT yRes = 0;
};

TEST_F(FontsTest, EnumerationKeepsUsableImageFontsOneFacePerNameIgnoringCase) {
  ASSERT_GT(xRes, 0);
  FONTMETRICS otherRes = Screen("Gamma", 100, 30);
  otherRes.sXDeviceRes = static_cast<SHORT>(xRes + 24);
  FONTMETRICS otherYRes = Screen("Gamma", 120, 31);
  otherYRes.sYDeviceRes = static_cast<SHORT>(yRes * 2);
  FONTMETRICS outline = Screen("Outline", 100, 32);
  outline.fsDefn = FM_DEFN_OUTLINE;
  std::vector<FONTMETRICS> fonts = {
      Screen("Alpha", 80, 1),
      Screen("Alpha Bold", 80, 2),
      Screen("Beta Italic", 100, 3),
      otherRes,
      otherYRes,
      outline,
      Screen("ALPHA", 100, 4),
      Screen("Boldface", 120, 5),
      Screen("Gamma", 140, 6),
      Screen("alpha", 120, 7),
  };
  // A face offered in twenty sizes keeps the first fifteen, in the order given;
  // the slot for a typed size stays empty.
  for (LONG i = 0; i < 20; ++i)
    fonts.push_back(Screen("Delta", static_cast<SHORT>(60 + 10 * i), 100 + i));
  Enumerate(fonts);

  ASSERT_EQ(fontTable.faceCount, 4);
  // The first spelling of a name is the one listed; skipped fonts make no face.
  EXPECT_EQ(FaceNames(), (std::vector<std::string>{"Alpha", "Boldface", "Gamma", "Delta"}));
  for (USHORT f = 0; f < fontTable.faceCount; ++f) EXPECT_EQ(fontTable.faces[f].faceIndex, f);

  const FontFace& alpha = fontTable.faces[0];
  EXPECT_EQ(std::vector<USHORT>(alpha.pointSize, alpha.pointSize + 4),
            (std::vector<USHORT>{80, 100, 120, 0}));
  EXPECT_EQ(std::vector<LONG>(alpha.match, alpha.match + 4), (std::vector<LONG>{1, 4, 7, 0}));
  const FontFace& gamma = fontTable.faces[2];
  EXPECT_EQ(gamma.pointSize[0], 140);
  EXPECT_EQ(gamma.match[0], 6);
  EXPECT_EQ(gamma.pointSize[1], 0);
  const FontFace& delta = fontTable.faces[3];
  for (int slot = 0; slot < LISTED_SIZE_SLOTS; ++slot) {
    EXPECT_EQ(delta.pointSize[slot], 60 + 10 * slot);
    EXPECT_EQ(delta.match[slot], 100 + slot);
  }
  EXPECT_EQ(delta.pointSize[TYPED_SIZE_SLOT], 0);

  Enumerate({});
  EXPECT_EQ(fontTable.faceCount, 0);
  EXPECT_TRUE(fontTable.faceNames.empty());
}

TEST_F(FontsTest, OnlyAnExistingFaceAndSizeCanBeCreatedAndSelected) {
  Enumerate({Screen("Alpha", 80, 1), Screen("Alpha", 120, 2), Screen("Beta", 100, 3)});
  ASSERT_EQ(SelectFont(client, 0, 1, FONT_BOLD), 1);
  FontChoice before = fontChoice;
  SHORT lineHeight = displayMetrics.lineHeight;

  const struct {
    SHORT face;
    SHORT size;
  } missing[] = {{-1, 0}, {2, 0}, {99, 0}, {0, -1}, {0, 10}, {0, 2}, {1, 1}};
  HPS hps = WinGetPS(client);
  for (const auto& m : missing) {
    SCOPED_TRACE(testing::Message() << "face " << m.face << " size " << m.size);
    EXPECT_EQ(CreateViewFont(hps, 1, m.face, m.size, 0), 0);
    EXPECT_TRUE(GpiSetCharSet(hps, 1) == FALSE);  // nothing was created
    EXPECT_EQ(SelectFont(client, m.face, m.size, 0), 0);
    EXPECT_EQ(fontChoice.faceIndex, before.faceIndex);
    EXPECT_EQ(fontChoice.sizeIndex, before.sizeIndex);
    EXPECT_EQ(fontChoice.selection, before.selection);
    EXPECT_EQ(displayMetrics.lineHeight, lineHeight);
  }
  EXPECT_EQ(CreateViewFont(hps, 1, 1, 0, FONT_ITALIC), FONT_MATCH);
  WinReleasePS(hps);

  EXPECT_EQ(before.faceIndex, 0);
  EXPECT_EQ(before.sizeIndex, 1);
  EXPECT_EQ(before.selection, FONT_BOLD);
  EXPECT_EQ(before.fontId, 1u);
}

TEST_F(FontsTest, LogicalFontsLiveInTheirPresentationSpace) {
  Enumerate({Screen("Alpha", 80, 1), Screen("Alpha", 240, 2)});
  HPS hps = WinGetPS(client);
  FATTRS attrs{};
  attrs.usRecordLength = sizeof attrs;
  std::strcpy(attrs.szFacename, "alpha");  // faces match without case
  attrs.lMatch = 2;
  EXPECT_EQ(GpiCreateLogFont(hps, nullptr, 0, &attrs), GPI_ERROR);
  EXPECT_EQ(GpiCreateLogFont(hps, nullptr, 255, &attrs), GPI_ERROR);
  EXPECT_EQ(GpiCreateLogFont(hps, nullptr, 1, &attrs), FONT_MATCH);
  EXPECT_EQ(GpiCreateLogFont(hps, nullptr, 1, &attrs), GPI_ERROR);  // id in use
  attrs.lMatch = 77;
  EXPECT_EQ(GpiCreateLogFont(hps, nullptr, 2, &attrs), FONT_DEFAULT);
  std::strcpy(attrs.szFacename, "Beta");
  attrs.lMatch = 1;  // a match number of another face
  EXPECT_EQ(GpiCreateLogFont(hps, nullptr, 3, &attrs), FONT_DEFAULT);

  FONTMETRICS small{}, large{};
  ASSERT_TRUE(GpiQueryFontMetrics(hps, sizeof small, &small));
  ASSERT_TRUE(GpiSetCharSet(hps, 1));
  ASSERT_TRUE(GpiQueryFontMetrics(hps, sizeof large, &large));
  EXPECT_EQ(large.lMatch, 2);
  EXPECT_EQ(large.sNominalPointSize, 240);
  EXPECT_GT(large.lMaxBaselineExt, small.lMaxBaselineExt);
  EXPECT_EQ(large.lMaxBaselineExt, large.lMaxAscender + large.lMaxDescender);

  EXPECT_FALSE(GpiSetCharSet(hps, 9));
  EXPECT_EQ(GpiQueryCharSet(hps), 1);
  EXPECT_TRUE(GpiDeleteSetId(hps, 1));
  EXPECT_EQ(GpiQueryCharSet(hps), 0);  // back to the default font
  EXPECT_FALSE(GpiDeleteSetId(hps, 1));
  WinReleasePS(hps);

  // Another space of the same window starts with none of them.
  hps = WinGetPS(client);
  EXPECT_FALSE(GpiSetCharSet(hps, 2));
  WinReleasePS(hps);
}

// Text is drawn in the font the space has when it draws, however often that
// changes between two runs and even when an id is made again in another font.
TEST_F(FontsTest, TextIsDrawnInTheFontSelectedWhenItIsDrawn) {
  Enumerate({Screen("Alpha", 80, 1), Screen("Alpha", 240, 2)});
  auto create = [](HPS hps, LONG lcid, LONG match) {
    FATTRS attrs{};
    attrs.usRecordLength = sizeof attrs;
    std::strcpy(attrs.szFacename, "Alpha");
    attrs.lMatch = match;
    return GpiCreateLogFont(hps, nullptr, lcid, &attrs);
  };
  constexpr LONG CELL = 50;
  // The pixels of one M drawn at x, cell by cell, on the white client.
  auto inkOfM = [this](HPS hps, LONG x) {
    POINTL at{x, 40};
    GpiCharStringAt(hps, &at, 1, "M");
    std::vector<COLOR> ink;
    for (LONG y = 0; y < 120; ++y)
      for (LONG dx = 0; dx < CELL; ++dx) ink.push_back(PlatformQueryPixel(client, x + dx, y));
    return ink;
  };
  HPS hps = WinGetPS(client);
  RECTL all{0, 0, 400, 300};
  WinFillRect(hps, &all, 0xFFFFFF);
  GpiSetColor(hps, 0);
  // What each font draws, each in a space of its own.
  std::vector<COLOR> drawn[2];
  for (LONG match : {1, 2}) {
    HPS alone = WinGetPS(client);
    ASSERT_EQ(create(alone, 1, match), FONT_MATCH);
    GpiSetCharSet(alone, 1);
    GpiSetColor(alone, 0);
    drawn[match - 1] = inkOfM(alone, (match - 1) * CELL);
    WinReleasePS(alone);
  }
  ASSERT_NE(drawn[0], drawn[1]);
  ASSERT_NE(drawn[0], std::vector<COLOR>(drawn[0].size(), 0xFFFFFF));

  struct Step {
    const char* change;
    LONG deleteId;  // 0: none
    LONG createId;  // 0: none
    LONG match;
    LONG select;
  };
  const Step steps[] = {
      {"a first font", 0, 1, 1, 1},
      {"another id", 0, 2, 2, 2},
      {"back to the first id", 0, 0, 0, 1},
      {"the first id made again in the other font", 1, 1, 2, 1},
  };
  LONG x = 2 * CELL;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.change);
    if (step.deleteId) {
      ASSERT_TRUE(GpiDeleteSetId(hps, step.deleteId));
    }
    if (step.createId) {
      ASSERT_EQ(create(hps, step.createId, step.match), FONT_MATCH);
    }
    ASSERT_TRUE(GpiSetCharSet(hps, step.select));
    FONTMETRICS metrics{};
    GpiQueryFontMetrics(hps, sizeof metrics, &metrics);
    EXPECT_EQ(inkOfM(hps, x), drawn[metrics.lMatch - 1]);
    x += CELL;
  }
  WinReleasePS(hps);
}

TEST_F(FontsTest, DesktopOffersImageFontsWithAReadableFixedPitchFaceFirst) {
  FontStartUp(frame);
  ASSERT_GT(fontTable.faceCount, 0);
  // The default font is measured before any font is selected.
  EXPECT_GT(displayMetrics.lineHeight, 0);
  EXPECT_EQ(CharWidth(displayMetrics.widthTable, 'i'), CharWidth(displayMetrics.widthTable, 'W'));

  HPS hps = WinGetPS(frame);
  LONG count = 0;
  LONG total = GpiQueryFonts(hps, QF_PUBLIC, nullptr, &count, sizeof(FONTMETRICS), nullptr);
  ASSERT_GT(total, 0);
  std::vector<FONTMETRICS> fonts(static_cast<std::size_t>(total));
  count = total;
  EXPECT_EQ(GpiQueryFonts(hps, QF_PUBLIC, nullptr, &count, sizeof(FONTMETRICS), fonts.data()), 0);
  EXPECT_EQ(count, total);
  std::vector<LONG> matches;
  for (const FONTMETRICS& f : fonts) {
    SCOPED_TRACE(f.szFacename);
    EXPECT_EQ(f.fsDefn & FM_DEFN_OUTLINE, 0);
    EXPECT_EQ(f.sXDeviceRes, xRes);
    EXPECT_EQ(f.sYDeviceRes, yRes);
    EXPECT_EQ(f.sNominalPointSize % 10, 0);  // whole points, as the dialog lists them
    matches.push_back(f.lMatch);
  }
  std::sort(matches.begin(), matches.end());
  EXPECT_EQ(std::adjacent_find(matches.begin(), matches.end()), matches.end());
  WinReleasePS(hps);

  // The shipped default, face 0 at size index 2: a monospaced 10 point font.
  EXPECT_EQ(fontTable.faces[0].pointSize[2], 100);
  ASSERT_EQ(SelectFont(client, 0, 2, 0), 1);
  EXPECT_EQ(CharWidth(displayMetrics.widthTable, 'i'), CharWidth(displayMetrics.widthTable, 'W'));
  EXPECT_EQ(CharWidth(displayMetrics.widthTable, 'i'), displayMetrics.averageCharWidth);
  EXPECT_GE(displayMetrics.lineHeight, 10 * yRes / 72);
  EXPECT_LE(displayMetrics.lineHeight, 20 * yRes / 72);
  EXPECT_GT(displayMetrics.maxDescender, 0);
  EXPECT_LT(displayMetrics.maxDescender, displayMetrics.lineHeight);
  // The text pointer's hotspot is in the middle of its cell.
  EXPECT_EQ(displayMetrics.pointerRowOffset, displayMetrics.lineHeight / 2);
  // Widths are per byte of code page 850: its letters and the graphic characters
  // it has in place of control codes.
  EXPECT_EQ(displayMetrics.widthTable[0x84],
            CharWidth(displayMetrics.widthTable, 'a'));  // a umlaut
  EXPECT_GT(displayMetrics.widthTable[0x01], 0);
  EXPECT_GT(displayMetrics.widthTable[0xDB], 0);

  std::vector<std::string> names = FaceNames();
  for (std::size_t i = 0; i < names.size(); ++i)
    for (std::size_t j = i + 1; j < names.size(); ++j)
      EXPECT_NE(strcasecmp(names[i].c_str(), names[j].c_str()), 0);
}

// The bitmap family the build installs keeps each size in a compressed file of
// its own; every size must be offered, each drawn at its own size.
TEST_F(FontsTest, EveryImageSizeOfAnInstalledBitmapFamilyIsOffered) {
  // scripts/deps.sh installs the family; without it this test would prove nothing.
  ASSERT_EQ(access("/usr/share/fonts/X11/misc/ter-u16n_unicode.pcf.gz", R_OK), 0)
      << "the Terminus bitmap fonts (xfonts-terminus) are not installed";
  FontStartUp(frame);
  CompleteTable();
  SHORT face = FaceIndexOf("Terminus");
  ASSERT_GE(face, 0);
  const FontFace& sizes = fontTable.faces[static_cast<std::size_t>(face)];
  SHORT previous = 0;
  int offered = 0;
  for (SHORT slot = 0; slot < FONT_SIZE_SLOTS && sizes.pointSize[slot]; ++slot, ++offered) {
    SCOPED_TRACE(testing::Message() << "size " << sizes.pointSize[slot]);
    ASSERT_EQ(SelectFont(client, face, slot, 0), 1);
    EXPECT_GT(displayMetrics.lineHeight, previous);
    EXPECT_EQ(CharWidth(displayMetrics.widthTable, 'i'), CharWidth(displayMetrics.widthTable, 'W'));
    previous = displayMetrics.lineHeight;
  }
  EXPECT_GE(offered, 9);
}

// The system's fixed-pitch family scales: it is offered up to 72 points, each
// size larger than the one before, and any other whole size can be typed for it.
// A family of images keeps its own sizes.
TEST_F(FontsTest, AScalableFaceOffersTheLadderToSeventyTwoPointsAndAnyTypedSize) {
  FontStartUp(frame);
  ASSERT_GT(fontTable.faceCount, 0);
  const FontFace& face = fontTable.faces[0];
  const USHORT ladder[] = {80, 90, 100, 110, 120, 140, 160, 180, 200, 240, 280, 320, 360, 480, 720};
  ASSERT_EQ(LISTED_SIZE_SLOTS, static_cast<int>(std::size(ladder)));
  SHORT previous = 0;
  for (SHORT slot = 0; slot < LISTED_SIZE_SLOTS; ++slot) {
    SCOPED_TRACE(ladder[slot]);
    EXPECT_EQ(face.pointSize[slot], ladder[slot]);
    ASSERT_EQ(SelectFont(client, 0, slot, 0), 1);
    EXPECT_GT(displayMetrics.lineHeight, previous);
    previous = displayMetrics.lineHeight;
  }
  EXPECT_GE(previous, 72 * yRes / 72);
  EXPECT_EQ(face.pointSize[TYPED_SIZE_SLOT], 0);

  HPS hps = WinGetPS(client);
  ASSERT_EQ(SelectFont(client, 0, 12, 0), 1);  // 36
  SHORT below = displayMetrics.lineHeight;
  ASSERT_EQ(SelectFont(client, 0, 13, 0), 1);  // 48
  SHORT above = displayMetrics.lineHeight;
  EXPECT_EQ(SlotForTypedSize(hps, 0, 240), 9);  // a listed size keeps its slot
  ASSERT_EQ(SlotForTypedSize(hps, 0, 400), TYPED_SIZE_SLOT);
  EXPECT_EQ(face.pointSize[TYPED_SIZE_SLOT], 400);
  ASSERT_EQ(SelectFont(client, 0, TYPED_SIZE_SLOT, FONT_BOLD), 1);
  EXPECT_GT(displayMetrics.lineHeight, below);
  EXPECT_LT(displayMetrics.lineHeight, above);
  HPS shown = WinGetPS(client);
  ASSERT_EQ(CreateViewFont(shown, 2, 0, TYPED_SIZE_SLOT, 0), FONT_MATCH);
  GpiSetCharSet(shown, 2);
  FONTMETRICS metrics{};
  GpiQueryFontMetrics(shown, sizeof metrics, &metrics);
  EXPECT_EQ(metrics.sNominalPointSize, 400);
  GpiSetCharSet(shown, 0);
  GpiDeleteSetId(shown, 2);
  WinReleasePS(shown);
  for (USHORT tooLarge : {1450, 2000}) EXPECT_EQ(SlotForTypedSize(hps, 0, tooLarge), -1);

  // Saved as its points, the typed size comes back at the next start.
  DisplayOptions saved = displayOptions;
  displayOptions.fontFaceIndex = 0;
  displayOptions.fontSizeIndex = TYPED_SIZE_SLOT;
  displayOptions.fontPointSize = 300;
  EnumerateFonts(hps);
  SelectSavedFont(client);
  EXPECT_EQ(fontChoice.sizeIndex, TYPED_SIZE_SLOT);
  EXPECT_EQ(fontTable.faces[0].pointSize[TYPED_SIZE_SLOT], 300);
  EXPECT_GT(displayMetrics.lineHeight, previous * 28 / 72);
  EXPECT_LT(displayMetrics.lineHeight, below);
  displayOptions = saved;

  // Terminus is a family of images: a size it lacks gives its nearest one.
  SHORT images = FaceIndexOf("Terminus");
  ASSERT_GE(images, 0);
  const FontFace& sizes = fontTable.faces[static_cast<std::size_t>(images)];
  SHORT last = 0;
  while (last + 1 < LISTED_SIZE_SLOTS && sizes.pointSize[last + 1]) ++last;
  EXPECT_EQ(SlotForTypedSize(hps, images, 720), last);
  EXPECT_EQ(SlotForTypedSize(hps, images, 40), 0);
  EXPECT_EQ(SlotForTypedSize(hps, images, sizes.pointSize[1]), 1);
  EXPECT_EQ(sizes.pointSize[TYPED_SIZE_SLOT], 0);
  WinReleasePS(hps);
}

// Every record of the display's fonts, in order.
std::vector<FONTMETRICS> DisplayFonts(HWND window) {
  HPS hps = WinGetPS(window);
  LONG count = 0;
  LONG total = GpiQueryFonts(hps, QF_PUBLIC, nullptr, &count, sizeof(FONTMETRICS), nullptr);
  std::vector<FONTMETRICS> fonts(static_cast<std::size_t>(std::max<LONG>(total, 0)));
  count = total;
  GpiQueryFonts(hps, QF_PUBLIC, nullptr, &count, sizeof(FONTMETRICS), fonts.data());
  WinReleasePS(hps);
  return fonts;
}

bool SameRecords(const std::vector<FONTMETRICS>& a, const std::vector<FONTMETRICS>& b) {
  return a.size() == b.size() &&
         std::memcmp(a.data(), b.data(), a.size() * sizeof(FONTMETRICS)) == 0;
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The table kept beside the profile spares the next start the font files; what
// it gives must be what building gives, and it must follow the fonts.
TEST_F(FontsTest, TheTableKeptBesideTheProfileIsTheOneBuilt) {
  std::string folder = PrfQueryProfileFile();
  std::string cache = folder.substr(0, folder.rfind('/')) + "/fonts.cache";
  std::remove(cache.c_str());
  PlatformForgetDesktopFonts();
  std::vector<FONTMETRICS> built = DisplayFonts(client);
  ASSERT_FALSE(built.empty());
  std::string kept = FileText(cache);
  ASSERT_FALSE(kept.empty());

  // The next start: the same records, and the copy left as it was.
  PlatformForgetDesktopFonts();
  EXPECT_TRUE(SameRecords(DisplayFonts(client), built));
  EXPECT_EQ(FileText(cache), kept);
  // Images of a family from the font files are still drawn at their own sizes:
  // the files are registered when such a font is first made.
  HPS hps = WinGetPS(client);
  for (const FONTMETRICS& m : built) {
    if (std::strcmp(m.szFacename, "Terminus") != 0) continue;
    SCOPED_TRACE(m.sNominalPointSize);
    FATTRS attrs{};
    attrs.usRecordLength = sizeof attrs;
    attrs.lMatch = m.lMatch;
    std::strcpy(attrs.szFacename, m.szFacename);
    ASSERT_EQ(GpiCreateLogFont(hps, nullptr, 1, &attrs), FONT_MATCH);
    GpiSetCharSet(hps, 1);
    FONTMETRICS shown{};
    GpiQueryFontMetrics(hps, sizeof shown, &shown);
    EXPECT_EQ(shown.lEmHeight, m.lEmHeight);
    GpiSetCharSet(hps, 0);
    GpiDeleteSetId(hps, 1);
  }
  WinReleasePS(hps);

  // A damaged copy, and one made before a font folder came, are built again:
  // cut short, or still well formed with one face name changed.
  std::string renamed = kept;
  std::size_t face = renamed.find(built[0].szFacename);
  ASSERT_NE(face, std::string::npos);
  renamed[face] = renamed[face] == 'Q' ? 'X' : 'Q';
  for (const std::string& damaged : {std::string("Scanlet font table 3 but not quite"), renamed}) {
    std::ofstream(cache, std::ios::binary) << damaged;
    PlatformForgetDesktopFonts();
    EXPECT_TRUE(SameRecords(DisplayFonts(client), built));
    EXPECT_EQ(FileText(cache), kept);
  }

  // A copy made with another ladder of sizes lacks sizes this one offers.
  auto utf16 = [](const char* text) {
    std::string wide;
    for (const char* c = text; *c; ++c) wide += std::string(1, '\0') + *c;
    return wide;
  };
  std::string otherLadder = kept;
  std::size_t at = otherLadder.find(utf16(" 48 72\n"));
  ASSERT_NE(at, std::string::npos);
  otherLadder.replace(at, utf16(" 48 72\n").size(), utf16(" 48 64\n"));
  std::ofstream(cache, std::ios::binary) << otherLadder;
  PlatformForgetDesktopFonts();
  EXPECT_TRUE(SameRecords(DisplayFonts(client), built));
  EXPECT_EQ(FileText(cache), kept);

  std::string data = folder.substr(0, folder.rfind('/')) + "/data";
  std::filesystem::create_directories(data + "/fonts/a");
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  PlatformForgetDesktopFonts();
  EXPECT_TRUE(SameRecords(DisplayFonts(client), built));
  EXPECT_NE(FileText(cache), kept);
  // The folders are not walked again while the dates stand; a folder added or
  // removed deep in the tree still builds the table again.
  kept = FileText(cache);
  PlatformForgetDesktopFonts();
  DisplayFonts(client);
  EXPECT_EQ(FileText(cache), kept);
  for (bool add : {true, false}) {
    SCOPED_TRACE(add ? "added" : "removed");
    if (add)
      std::filesystem::create_directories(data + "/fonts/a/b");
    else
      std::filesystem::remove(data + "/fonts/a/b");
    PlatformForgetDesktopFonts();
    EXPECT_TRUE(SameRecords(DisplayFonts(client), built));
    EXPECT_NE(FileText(cache), kept);
    kept = FileText(cache);
  }
  unsetenv("XDG_DATA_HOME");
  std::filesystem::remove_all(data);
}

// A start without the kept table builds the first face alone, which holds the
// default font; the rest comes when asked for, and what was chosen in the first
// face stays what it was.
TEST_F(FontsTest, AStartBuildsTheFirstFaceAloneAndTheWholeTableWhenAskedForMore) {
  std::string folder = PrfQueryProfileFile();
  std::string cache = folder.substr(0, folder.rfind('/')) + "/fonts.cache";
  std::remove(cache.c_str());
  PlatformForgetDesktopFonts();
  FontStartUp(frame);
  // Not built whole, so nothing is kept for the next start.
  EXPECT_NE(access(cache.c_str(), F_OK), 0);
  ASSERT_EQ(fontTable.faceCount, 1);
  EXPECT_FALSE(fontTable.complete);
  std::string firstName = fontTable.faceNames[0];
  FontFace first = fontTable.faces[0];
  ASSERT_EQ(SelectFont(client, 0, 2, 0), 1);
  DisplayMetrics tenPoints = displayMetrics;
  HPS hps = WinGetPS(client);
  ASSERT_EQ(SlotForTypedSize(hps, 0, 130), TYPED_SIZE_SLOT);
  first.pointSize[TYPED_SIZE_SLOT] = 130;
  first.match[TYPED_SIZE_SLOT] = fontTable.faces[0].match[TYPED_SIZE_SLOT];

  CompleteFontTable(hps);
  WinReleasePS(hps);
  EXPECT_TRUE(fontTable.complete);
  ASSERT_GT(fontTable.faceCount, 1);
  EXPECT_EQ(fontTable.faceNames[0], firstName);
  EXPECT_EQ(std::memcmp(fontTable.faces[0].match, first.match, sizeof first.match), 0);
  EXPECT_EQ(std::memcmp(fontTable.faces[0].pointSize, first.pointSize, sizeof first.pointSize), 0);
  EXPECT_EQ(access(cache.c_str(), F_OK), 0);
  ASSERT_EQ(SelectFont(client, 0, 2, 0), 1);
  EXPECT_EQ(displayMetrics.lineHeight, tenPoints.lineHeight);
  EXPECT_EQ(std::memcmp(displayMetrics.widthTable, tenPoints.widthTable, sizeof tenPoints.widthTable),
            0);
  EXPECT_EQ(SelectFont(client, 0, TYPED_SIZE_SLOT, 0), 1);

  // A saved font of another face comes back at a start, with the whole table
  // kept beside the profile and without it.
  SHORT terminus = FaceIndexOf("Terminus");
  ASSERT_GT(terminus, 0);
  DisplayOptions saved = displayOptions;
  for (bool kept : {true, false}) {
    SCOPED_TRACE(kept ? "kept" : "built");
    if (!kept) std::remove(cache.c_str());
    PlatformForgetDesktopFonts();
    fontChoice = FontChoice{};
    FontStartUp(frame);
    displayOptions.fontFaceIndex = terminus;
    displayOptions.fontSizeIndex = 1;
    SelectSavedFont(client);
    EXPECT_EQ(fontChoice.fontId, 1u);
    EXPECT_EQ(fontChoice.faceIndex, terminus);
    ASSERT_GT(fontTable.faceCount, terminus);
    EXPECT_STREQ(fontTable.faceNames[static_cast<std::size_t>(terminus)], "Terminus");
  }
  displayOptions = saved;
}

TEST_F(FontsTest, SavedFontThatNoLongerExistsLeavesTheDefaultFontWithoutAMessage) {
  int boxes = 0;
  PlatformSetMessageBoxResponder([&](const MessageBoxRequest&) {
    ++boxes;
    return MBID_OK;
  });
  FontStartUp(frame);
  CompleteTable();
  DisplayMetrics defaults = displayMetrics;
  DisplayOptions saved = displayOptions;
  const struct {
    SHORT face;
    SHORT size;
  } cases[] = {{static_cast<SHORT>(fontTable.faceCount), 0},
               {0, FONT_SIZE_SLOTS},
               {0, TYPED_SIZE_SLOT},  // without its points
               {-3, 2}};
  for (const auto& c : cases) {
    displayOptions.fontFaceIndex = c.face;
    displayOptions.fontSizeIndex = c.size;
    displayOptions.fontPointSize = 0;
    SelectSavedFont(client);
    EXPECT_EQ(fontChoice.fontId, 0u);
    EXPECT_EQ(displayMetrics.lineHeight, defaults.lineHeight);
    EXPECT_EQ(
        std::memcmp(displayMetrics.widthTable, defaults.widthTable, sizeof defaults.widthTable), 0);
  }
  displayOptions.fontFaceIndex = 0;
  displayOptions.fontSizeIndex = 2;
  SelectSavedFont(client);
  EXPECT_EQ(fontChoice.fontId, 1u);
  EXPECT_EQ(boxes, 0);
  displayOptions = saved;
}

}  // namespace
