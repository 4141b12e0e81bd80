// The display's image fonts on the desktop's font database: every usable family
// offered at fixed point sizes, logical fonts of presentation spaces, their
// metrics and per-byte widths, the font resolution and pointer hotspots.
#include "platform/fonts.h"

#include <strings.h>
#include <sys/stat.h>
#include <zlib.h>

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QSaveFile>
#include <QScreen>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "platform/codepage.h"
#include "platform/fonts_testing.h"
#include "platform/profile.h"
#include "platform/qt/presentation_space.h"
#include "platform/window.h"

struct DeviceContext {
  int unused;
};

namespace platform {
namespace {

// One font the display offers: its record and how Qt finds it.
struct DisplayFont {
  FONTMETRICS metrics;
  QString family;     // the Qt family, with its foundry where two foundries differ
  int pixelSize = 0;  // the image's own size for a family of images, else 0
  bool fromFiles = false;  // a family the program registers from its files
  bool scalable = false;
};

// Point sizes offered for a family that scales to any size: up to 72 points for
// large screens and readers who need large type.
constexpr int SCALABLE_SIZES[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 32, 36, 48, 72};
constexpr int DEFAULT_POINT_SIZE = 10;

// Names the font configuration resolves to some other family; listing them would
// show the same font twice under two names.
constexpr const char* GENERIC_FAMILIES[] = {"Monospace", "Mono",    "Sans Serif", "Sans",  "Serif",
                                            "Cursive",   "Fantasy", "System-ui",  "Emoji", "Math"};

// Bitmap families that keep each size in a file of their own: the desktop's
// database sees only one size of them unless every file is registered.
struct BitmapFiles {
  const char* folder;
  const char* pattern;
};
constexpr BitmapFiles BITMAP_FAMILIES[] = {
    {"/usr/share/fonts/X11/misc", "ter-u*n_unicode.pcf.gz"},
    {"/usr/share/fonts/X11/misc", "ter-u*b_unicode.pcf.gz"},  // its bold
};

bool HaveDesktop() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

SHORT FontResolution() {
  if (!HaveDesktop() || !QGuiApplication::primaryScreen()) return 96;
  return static_cast<SHORT>(std::lround(QGuiApplication::primaryScreen()->logicalDotsPerInchY()));
}

// "Family [foundry]" -> "Family".
QString BaseName(const QString& family) {
  qsizetype bracket = family.indexOf(QLatin1String(" ["));
  return bracket < 0 ? family : family.left(bracket);
}

bool IsGeneric(const QString& family) {
  for (const char* g : GENERIC_FAMILIES)
    if (family.compare(QLatin1String(g), Qt::CaseInsensitive) == 0) return true;
  return false;
}

// The face name in code page 850, or empty when it does not fit a record or
// has characters the code page lacks.
std::string FaceName(const QString& family) {
  std::string name;
  for (QChar c : family) {
    int b = UnicodeToCp850(c.unicode());
    if (b <= 0) return {};
    name.push_back(static_cast<char>(b));
  }
  return name.size() < FACESIZE ? name : std::string();
}

// The family a face name of the font table (code page 850) stands for.
QString FamilyOfFaceName(const char* face) {
  QString family;
  for (const char* p = face; p < face + FACESIZE && *p; ++p) {
    auto b = static_cast<unsigned char>(*p);
    family.append(QChar(b < 0x80 ? char16_t(b) : Cp850ToUnicode(b)));
  }
  return family;
}

// The contents of a gzip file; empty when it cannot be read or is not sound (zlib
// checks each member's length and CRC at its end).
QByteArray ReadGzipFile(const QString& path) {
  QByteArray contents;
  gzFile file = gzopen(QFile::encodeName(path).constData(), "rb");
  if (!file) return contents;
  char chunk[1 << 16];
  int got;
  while ((got = gzread(file, chunk, sizeof chunk)) > 0) contents.append(chunk, got);
  if (gzclose(file) != Z_OK || got < 0) contents.clear();
  return contents;
}

// Registered once, when first needed: building the table, or making a font of
// such a family. The families the files hold.
QStringList bitmapFamilies;
bool bitmapFilesRegistered = false;

const QStringList& RegisterBitmapFamilies() {
  QStringList& families = bitmapFamilies;
  if (bitmapFilesRegistered) return families;
  bitmapFilesRegistered = true;
  for (const BitmapFiles& b : BITMAP_FAMILIES) {
    QDir folder(QString::fromLatin1(b.folder));
    for (const QString& name :
         folder.entryList({QString::fromLatin1(b.pattern)}, QDir::Files, QDir::Name)) {
      QByteArray font = ReadGzipFile(folder.filePath(name));
      if (font.isEmpty()) continue;
      int id = QFontDatabase::addApplicationFontFromData(font);
      for (const QString& family : QFontDatabase::applicationFontFamilies(id))
        if (!families.contains(family)) families << family;
    }
  }
  return families;
}

// Kept once known; the font cache may bring it, as it was with the files registered.
QString& KnownSystemFixedFamily() {
  static QString family;
  return family;
}

QString SystemFixedFamily() {
  QString& family = KnownSystemFixedFamily();
  if (family.isEmpty() && HaveDesktop())
    family = BaseName(QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family());
  return family;
}

struct Family {
  QString base;
  QString qtName;
  bool scalable = false;
  bool fixed = false;
  QList<int> sizes;  // whole points, for a family of images
};

std::vector<Family> UsableFamilies() {
  std::vector<Family> families;
  for (const QString& name : QFontDatabase::families()) {
    if (QFontDatabase::isPrivateFamily(name) || IsGeneric(name)) continue;
    if (!QFontDatabase::writingSystems(name).contains(QFontDatabase::Latin)) continue;
    Family f;
    f.base = BaseName(name);
    if (FaceName(f.base).empty()) continue;
    f.scalable = QFontDatabase::isSmoothlyScalable(name);
    if (!f.scalable) {
      f.sizes = QFontDatabase::pointSizes(name);
      if (f.sizes.isEmpty()) continue;
    }
    // A scalable family is found by its name alone; of several foundries of an
    // image family, the one with most sizes is the one worth showing.
    f.qtName = f.scalable ? f.base : name;
    f.fixed = QFontDatabase::isFixedPitch(name);
    auto same = std::find_if(families.begin(), families.end(), [&](const Family& g) {
      return g.base.compare(f.base, Qt::CaseInsensitive) == 0;
    });
    if (same == families.end())
      families.push_back(f);
    else if (!same->scalable && (f.scalable || f.sizes.size() > same->sizes.size()))
      *same = f;
  }
  // The system's fixed-pitch family first, then the other fixed-pitch ones.
  QString first = SystemFixedFamily();
  auto rank = [&](const Family& f) {
    if (f.base.compare(first, Qt::CaseInsensitive) == 0) return 0;
    return f.fixed ? 1 : 2;
  };
  std::stable_sort(families.begin(), families.end(),
                   [&](const Family& a, const Family& b) { return rank(a) < rank(b); });
  return families;
}

// The pixel size of the image that the database lists as points (rounded): the
// nearest image to a point size may be the next larger one, so ask by pixels.
int ImagePixelSize(const QString& family, int points, int dpi) {
  for (int pixels = static_cast<int>(std::floor((points - 0.5) * dpi / 72.0));
       pixels <= static_cast<int>(std::ceil((points + 0.5) * dpi / 72.0)); ++pixels) {
    if (pixels <= 0 || std::lround(pixels * 72.0 / dpi) != points) continue;
    QFont font(family);
    font.setPixelSize(pixels);
    if (QFontInfo(font).pixelSize() == pixels) return pixels;
  }
  return 0;
}

// ---- The font cache ----------------------------------------------------------
// Registering the bitmap files takes longer than the rest of start-up together,
// and the table hardly ever changes: it is kept beside the profile, with what it
// was built from (the font folders and configuration as the file system dates
// them, the environment that steers font matching, the display's resolution and
// the toolkit's version). When any of that differs, the table is built again.

constexpr char CACHE_MAGIC[] = "Scanlet font table 3";
constexpr qint64 CACHE_LIMIT = 4 << 20;
constexpr int MAX_CACHED_FONTS = 20000;
constexpr int MAX_FINGERPRINT_FOLDERS = 5000;

void AddStamp(QString* print, const QString& path) {
  struct stat info;
  QByteArray name = QFile::encodeName(path);
  if (stat(name.constData(), &info) != 0) return;
  *print += path + QLatin1Char(' ') + QString::number(info.st_mtim.tv_sec) + QLatin1Char('.') +
            QString::number(info.st_mtim.tv_nsec) + QLatin1Char(' ') +
            QString::number(static_cast<qint64>(info.st_size)) + QLatin1Char('\n');
}

QStringList FontRoots() {
  QString home = QDir::homePath();
  QString data = qEnvironmentVariable("XDG_DATA_HOME", home + QLatin1String("/.local/share"));
  return {QStringLiteral("/usr/share/fonts"), QStringLiteral("/usr/local/share/fonts"),
          data + QLatin1String("/fonts"), home + QLatin1String("/.fonts")};
}

// What the table is built for and from, made afresh on every start: the toolkit,
// the display, the sizes a scalable family is offered at, the environment, the
// configuration files and the roots of the font folders.
QString FixedFingerprint(SHORT dpi) {
  QString print = QString::fromLatin1(qVersion()) + QLatin1Char(' ') +
                  QGuiApplication::platformName() + QLatin1Char(' ') + QString::number(dpi) +
                  QLatin1Char(' ') + QString::number(sizeof(FONTMETRICS)) + QLatin1Char('\n');
  // A table built with another ladder lacks sizes this one offers.
  print += QLatin1String("ladder");
  for (int points : SCALABLE_SIZES) print += QLatin1Char(' ') + QString::number(points);
  print += QLatin1Char('\n');
  for (const char* name : {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT",
                           "QT_FONT_DPI", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
                           "QT_ENABLE_HIGHDPI_SCALING", "QT_QPA_FONTDIR", "LANG", "LC_ALL",
                           "LC_CTYPE", "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
    print += QString::fromLatin1(name) + QLatin1Char('=') + qEnvironmentVariable(name) +
             QLatin1Char('\n');
  QString home = QDir::homePath();
  QString config = qEnvironmentVariable("XDG_CONFIG_HOME", home + QLatin1String("/.config"));
  for (const QString& file :
       {QStringLiteral("/etc/fonts"), QStringLiteral("/etc/fonts/fonts.conf"),
        QStringLiteral("/etc/fonts/conf.d"), QStringLiteral("/etc/fonts/local.conf"),
        config + QLatin1String("/fontconfig"), config + QLatin1String("/fontconfig/fonts.conf"),
        config + QLatin1String("/fontconfig/conf.d"), home + QLatin1String("/.fonts.conf")})
    AddStamp(&print, file);
  for (const QString& root : FontRoots()) AddStamp(&print, root);
  return print;
}

// Every folder below the roots.
QStringList WalkFontFolders() {
  QStringList folders;
  for (const QString& root : FontRoots()) {
    QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext() && folders.size() + 1 < MAX_FINGERPRINT_FOLDERS) folders << it.next();
  }
  return folders;
}

QString FolderStamps(const QStringList& folders) {
  QString stamps;
  for (const QString& folder : folders) AddStamp(&stamps, folder);
  return stamps;
}

// The folders whose stamps follow the fixed part of a fingerprint.
QStringList StampedFolders(QStringView stamps) {
  QStringList folders;
  for (QStringView line : stamps.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    // "path seconds.nanoseconds size": the path may hold spaces itself.
    qsizetype size = line.lastIndexOf(QLatin1Char(' '));
    qsizetype date = size > 0 ? line.left(size).lastIndexOf(QLatin1Char(' ')) : -1;
    if (date <= 0) return {};
    folders << line.left(date).toString();
  }
  return folders;
}

// Whether a stored fingerprint still holds. A file or folder added, removed or
// renamed changes the date of the folder that holds it, so the folders the table
// was built with, each as its stamp says, stand for the whole tree: as long as
// every one of them keeps its stamp, a new walk would find the same folders.
bool FingerprintHolds(const QString& stored, const QString& fixed) {
  if (!stored.startsWith(fixed)) return false;
  QStringView stamps = QStringView(stored).mid(fixed.size());
  return FolderStamps(StampedFolders(stamps)) == stamps;
}

QString CachePath() {
  return QFileInfo(QFile::decodeName(PrfQueryProfileFile())).path() +
         QLatin1String("/fonts.cache");
}

// A table damaged after it was written (a disk fault, a copy cut short, an edit)
// may still read as a well-formed table, of fewer fonts or wrong ones; a
// checksum of its bytes at the end tells it apart, and it is built again.
QByteArray CacheChecksum(const QByteArray& table) {
  return QCryptographicHash::hash(table, QCryptographicHash::Sha1);
}

bool LoadFontCache(const QString& fixedPrint, std::vector<DisplayFont>* list,
                   QString* fixedFamily) {
  QFile file(CachePath());
  struct stat info;
  QByteArray name = QFile::encodeName(file.fileName());
  if (stat(name.constData(), &info) != 0 || !S_ISREG(info.st_mode) ||
      info.st_size > CACHE_LIMIT || !file.open(QIODevice::ReadOnly))
    return false;
  QByteArray bytes = file.readAll();
  qsizetype sumSize = CacheChecksum({}).size();
  if (bytes.size() < sumSize) return false;
  QByteArray table = bytes.left(bytes.size() - sumSize);
  if (bytes.right(sumSize) != CacheChecksum(table)) return false;
  QDataStream in(table);
  in.setVersion(QDataStream::Qt_6_0);
  QString magic, storedPrint, fixed;
  qint32 count = 0;
  in >> magic >> storedPrint >> fixed >> count;
  if (in.status() != QDataStream::Ok || magic != QLatin1String(CACHE_MAGIC) ||
      !FingerprintHolds(storedPrint, fixedPrint) || count <= 0 || count > MAX_CACHED_FONTS)
    return false;
  std::vector<DisplayFont> fonts(static_cast<std::size_t>(count));
  for (DisplayFont& d : fonts) {
    QByteArray metrics;
    qint32 pixelSize = 0;
    bool fromFiles = false;
    in >> metrics >> d.family >> pixelSize >> fromFiles >> d.scalable;
    if (in.status() != QDataStream::Ok || metrics.size() != sizeof(FONTMETRICS)) return false;
    std::memcpy(&d.metrics, metrics.constData(), sizeof(FONTMETRICS));
    d.pixelSize = pixelSize;
    d.fromFiles = fromFiles;
  }
  if (!in.atEnd()) return false;
  *list = std::move(fonts);
  *fixedFamily = fixed;
  return true;
}

// A cache that cannot be written is only a slower next start.
void SaveFontCache(const QString& print, const std::vector<DisplayFont>& list) {
  QString path = CachePath();
  QDir().mkpath(QFileInfo(path).path());
  QByteArray table;
  QDataStream out(&table, QIODevice::WriteOnly);
  out.setVersion(QDataStream::Qt_6_0);
  out << QString::fromLatin1(CACHE_MAGIC) << print << SystemFixedFamily()
      << static_cast<qint32>(list.size());
  for (const DisplayFont& d : list)
    out << QByteArray(reinterpret_cast<const char*>(&d.metrics), sizeof(FONTMETRICS)) << d.family
        << static_cast<qint32>(d.pixelSize) << d.fromFiles << d.scalable;
  if (out.status() != QDataStream::Ok) return;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return;
  if (file.write(table) == table.size() && file.write(CacheChecksum(table)) > 0) file.commit();
}

// Appends the records of one family, numbered on from the list's last.
void AddFamilyFonts(const Family& f, bool fromFiles, SHORT dpi, std::vector<DisplayFont>* list) {
  std::string face = FaceName(f.base);
  QList<int> sizes = f.sizes;
  if (f.scalable) sizes = QList<int>(std::begin(SCALABLE_SIZES), std::end(SCALABLE_SIZES));
  for (int points : sizes) {
    DisplayFont d{};
    std::memcpy(d.metrics.szFacename, face.data(), face.size());
    std::memcpy(d.metrics.szFamilyname, face.data(), face.size());
    // Whole points, as the dialogs show them: an image of 14 pixels at 96 per
    // inch is offered as 11 points, not 10.5, so that its text finds it again.
    d.metrics.sNominalPointSize = static_cast<SHORT>(points * 10);
    d.pixelSize = f.scalable ? 0 : ImagePixelSize(f.qtName, points, dpi);
    if (!f.scalable && d.pixelSize == 0) continue;
    d.metrics.lEmHeight =
        d.pixelSize ? d.pixelSize : static_cast<LONG>(std::lround(points * dpi / 72.0));
    d.metrics.sXDeviceRes = dpi;
    d.metrics.sYDeviceRes = dpi;
    d.metrics.fsType = f.fixed ? FM_TYPE_FIXED : 0;
    d.metrics.fsDefn = 0;
    d.metrics.lMatch = static_cast<LONG>(list->size() + 1);
    d.family = f.qtName;
    d.fromFiles = fromFiles;
    d.scalable = f.scalable;
    list->push_back(d);
  }
}

std::vector<DisplayFont> BuildDesktopFonts() {
  std::vector<DisplayFont> list;
  SHORT dpi = FontResolution();
  QString fixedPrint = FixedFingerprint(dpi);
  QString fixed;
  if (LoadFontCache(fixedPrint, &list, &fixed)) {
    KnownSystemFixedFamily() = fixed;
    return list;
  }
  // Known before the files come, as the first face alone is built.
  SystemFixedFamily();
  const QStringList& fromFiles = RegisterBitmapFamilies();
  for (const Family& f : UsableFamilies())
    AddFamilyFonts(f, fromFiles.contains(f.base, Qt::CaseInsensitive), dpi, &list);
  SaveFontCache(fixedPrint + FolderStamps(WalkFontFolders()), list);
  return list;
}

// The first face alone, when it can be known without the rest: the system's
// fixed-pitch family, listed first, scales, so no family the font files bring
// can take its place or its sizes, and its records are numbered from 1 as in
// the whole list. Empty otherwise.
std::vector<DisplayFont> BuildFirstFace() {
  std::vector<DisplayFont> list;
  QString first = SystemFixedFamily();
  std::vector<Family> families = UsableFamilies();
  if (families.empty() || !families[0].scalable ||
      families[0].base.compare(first, Qt::CaseInsensitive) != 0)
    return list;
  AddFamilyFonts(families[0], false, FontResolution(), &list);
  return list;
}

bool SameRecords(const std::vector<DisplayFont>& a, const std::vector<DisplayFont>& b,
                 std::size_t count) {
  if (a.size() < count || b.size() < count) return false;
  for (std::size_t i = 0; i < count; ++i)
    if (std::memcmp(&a[i].metrics, &b[i].metrics, sizeof(FONTMETRICS)) != 0 ||
        a[i].family != b[i].family)
      return false;
  return true;
}

// Registering the font files takes longer than the rest of a start together,
// and the first screen needs only the view font, which at first is in the
// first face: that face is built alone, the whole list when something asks for
// more (the Font dialog, a saved font of another face, the logo's title). The
// list holds the first face alone until desktopFontsComplete.
std::vector<DisplayFont> desktopFonts;
bool desktopFontsBuilt = false;
bool desktopFontsComplete = false;

const std::vector<DisplayFont>& DesktopFonts() {
  if (desktopFontsComplete || !HaveDesktop()) return desktopFonts;
  std::vector<DisplayFont> complete = BuildDesktopFonts();
  // The records handed out stand: a kept table whose first face differs from
  // the one built alone (fonts changed in a way its dates miss) is built again.
  if (desktopFontsBuilt && !SameRecords(complete, desktopFonts, desktopFonts.size())) {
    QFile::remove(CachePath());
    complete = BuildDesktopFonts();
  }
  desktopFonts = std::move(complete);
  desktopFontsBuilt = desktopFontsComplete = true;
  return desktopFonts;
}

// The list as far as it is built, at least its first face.
const std::vector<DisplayFont>& LeadingFonts() {
  if (desktopFontsBuilt || !HaveDesktop()) return desktopFonts;
  desktopFonts = BuildFirstFace();
  if (desktopFonts.empty()) return DesktopFonts();
  desktopFontsBuilt = true;
  return desktopFonts;
}

std::vector<DisplayFont>* substituteFonts = nullptr;

const std::vector<DisplayFont>& ActiveFonts() {
  return substituteFonts ? *substituteFonts : DesktopFonts();
}

const std::vector<DisplayFont>& ActiveLeadingFonts() {
  return substituteFonts ? *substituteFonts : LeadingFonts();
}

// The sizes off the ladder that were asked for, each made once; their match
// numbers follow the listed fonts' at a distance no list reaches.
constexpr LONG FIRST_SCALED_MATCH = 1 << 20;
std::vector<DisplayFont> scaledFonts;

bool SameFace(const char* a, const char* b) {
  return strncasecmp(a, b, FACESIZE) == 0;
}

// The records of the first face of a list: the first ones, of one face name.
std::size_t FirstFaceCount(const std::vector<DisplayFont>& list) {
  std::size_t count = 0;
  while (count < list.size() &&
         SameFace(list[count].metrics.szFacename, list[0].metrics.szFacename))
    ++count;
  return count;
}

QFont MakeFont(const DisplayFont& d, USHORT selection) {
  if (d.fromFiles) RegisterBitmapFamilies();
  QFont font(d.family);
  if (d.pixelSize)
    font.setPixelSize(d.pixelSize);
  else
    font.setPointSizeF(d.metrics.sNominalPointSize / 10.0);
  font.setBold(selection & FATTR_SEL_BOLD);
  font.setItalic(selection & FATTR_SEL_ITALIC);
  return font;
}

QFont DefaultFont() {
  QFont font(SystemFixedFamily());
  font.setPointSize(DEFAULT_POINT_SIZE);
  return font;
}

// The display font a logical font was made from, or null.
const DisplayFont* FindFont(LONG match) {
  if (match == 0) return nullptr;
  if (match >= FIRST_SCALED_MATCH) {
    auto index = static_cast<std::size_t>(match - FIRST_SCALED_MATCH);
    return index < scaledFonts.size() ? &scaledFonts[index] : nullptr;
  }
  for (const DisplayFont& d : ActiveLeadingFonts())
    if (d.metrics.lMatch == match) return &d;
  for (const DisplayFont& d : ActiveFonts())
    if (d.metrics.lMatch == match) return &d;
  return nullptr;
}

// The record of the default font, when the display lists it among its own: then
// in its first face, the system's fixed-pitch family.
const DisplayFont* FindDefault() {
  std::string face = FaceName(SystemFixedFamily());
  for (const DisplayFont& d : ActiveLeadingFonts())
    if (SameFace(d.metrics.szFacename, face.c_str()) &&
        d.metrics.sNominalPointSize == DEFAULT_POINT_SIZE * 10)
      return &d;
  return nullptr;
}

const PresentationSpace::LogicalFont* Selected(HPS hps) {
  if (!hps || hps->charSet == 0) return nullptr;
  auto it = hps->logicalFonts.find(hps->charSet);
  return it == hps->logicalFonts.end() ? nullptr : &it->second;
}

const std::array<LONG, 256>& Widths(const QFont& font) {
  // MeasureText asks for the table of every line it measures: keep the few fonts
  // in use measured.
  static std::map<QString, std::array<LONG, 256>> cache;
  QString key = font.key();
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  if (cache.size() >= 64) cache.clear();
  std::array<LONG, 256> widths{};
  QFontMetrics metrics(font);
  for (int b = 0; b < 256; ++b)
    widths[b] = metrics.horizontalAdvance(QChar(Cp850ToUnicode(static_cast<unsigned char>(b))));
  return cache.emplace(key, widths).first->second;
}

}  // namespace

QFont CurrentFont(HPS hps) {
  const PresentationSpace::LogicalFont* selected = Selected(hps);
  return selected ? selected->font : DefaultFont();
}

}  // namespace platform

using namespace platform;

void PlatformSetFontList(const FONTMETRICS* fonts, LONG count) {
  static std::vector<DisplayFont> table;
  table.clear();
  for (LONG i = 0; fonts && i < count; ++i) {
    DisplayFont d{fonts[i], QString()};
    d.family = FamilyOfFaceName(fonts[i].szFacename);
    table.push_back(d);
  }
  substituteFonts = &table;
  scaledFonts.clear();
}

void PlatformUseDesktopFonts() {
  substituteFonts = nullptr;
  scaledFonts.clear();
}

void PlatformForgetDesktopFonts() {
  desktopFonts.clear();
  desktopFontsBuilt = false;
  desktopFontsComplete = false;
  scaledFonts.clear();
  if (bitmapFilesRegistered) QFontDatabase::removeAllApplicationFonts();
  bitmapFamilies.clear();
  bitmapFilesRegistered = false;
  // The system's fixed-pitch family stays known: asking the desktop for it again
  // in the same process leaves it a font it cannot free at exit.
}

LONG GpiQueryFonts(HPS hps, ULONG options, PCSZ face, LONG* requestCount, LONG metricsLength,
                   FONTMETRICS* metrics) {
  if (!hps || !requestCount || *requestCount < 0) return GPI_ALTERROR;
  if (*requestCount > 0 && (!metrics || metricsLength <= 0)) return GPI_ALTERROR;
  std::vector<const DisplayFont*> found;
  // The display's fonts are all public; nothing was loaded privately.
  if (options & QF_PUBLIC) {
    const std::vector<DisplayFont>& listed =
        options & QF_FIRST_FACE ? ActiveLeadingFonts() : ActiveFonts();
    std::size_t end = options & QF_FIRST_FACE ? FirstFaceCount(listed) : listed.size();
    for (std::size_t i = 0; i < end; ++i)
      if (!face || SameFace(listed[i].metrics.szFacename, face)) found.push_back(&listed[i]);
  }
  LONG total = static_cast<LONG>(found.size());
  LONG copied = std::min(*requestCount, total);
  auto length = static_cast<std::size_t>(std::min<LONG>(metricsLength, sizeof(FONTMETRICS)));
  for (LONG i = 0; i < copied; ++i)
    std::memcpy(reinterpret_cast<char*>(metrics) + static_cast<std::size_t>(i) * metricsLength,
                &found[i]->metrics, length);
  *requestCount = copied;
  return total - copied;
}

BOOL QueryScaledFont(HPS hps, PCSZ face, SHORT decipoints, FONTMETRICS* metrics) {
  if (!hps || !face || !metrics || decipoints % 10 != 0 ||
      decipoints < MIN_SCALED_POINTS * 10 || decipoints > MAX_SCALED_POINTS * 10)
    return FALSE;
  auto scales = [&](const DisplayFont& d) {
    return d.scalable && SameFace(d.metrics.szFacename, face);
  };
  const std::vector<DisplayFont>* listed = &ActiveLeadingFonts();
  auto family = std::find_if(listed->begin(), listed->end(), scales);
  if (family == listed->end()) {
    listed = &ActiveFonts();
    family = std::find_if(listed->begin(), listed->end(), scales);
  }
  if (family == listed->end()) return FALSE;
  auto made = std::find_if(scaledFonts.begin(), scaledFonts.end(), [&](const DisplayFont& d) {
    return SameFace(d.metrics.szFacename, face) && d.metrics.sNominalPointSize == decipoints;
  });
  if (made == scaledFonts.end()) {
    DisplayFont d = *family;
    d.metrics.sNominalPointSize = decipoints;
    d.metrics.lEmHeight = static_cast<LONG>(std::lround(decipoints * d.metrics.sYDeviceRes / 720.0));
    d.metrics.lMatch = FIRST_SCALED_MATCH + static_cast<LONG>(scaledFonts.size());
    made = scaledFonts.insert(scaledFonts.end(), d);
  }
  *metrics = made->metrics;
  return TRUE;
}

LONG GpiCreateLogFont(HPS hps, PCSZ logicalName, LONG lcid, const FATTRS* attrs) {
  if (!hps || !attrs || lcid < 1 || lcid > 254 || hps->logicalFonts.count(lcid)) return GPI_ERROR;
  const DisplayFont* d = FindFont(attrs->lMatch);
  PresentationSpace::LogicalFont logical;
  if (d && SameFace(d->metrics.szFacename, attrs->szFacename)) {
    logical.font = MakeFont(*d, attrs->fsSelection);
    logical.match = d->metrics.lMatch;
    hps->logicalFonts[lcid] = logical;
    return FONT_MATCH;
  }
  logical.font = DefaultFont();
  hps->logicalFonts[lcid] = logical;
  return FONT_DEFAULT;
}

BOOL GpiSetCharSet(HPS hps, LONG lcid) {
  if (!hps) return FALSE;
  if (lcid != 0 && !hps->logicalFonts.count(lcid)) return FALSE;
  hps->charSet = lcid;
  return TRUE;
}

LONG GpiQueryCharSet(HPS hps) {
  return hps ? hps->charSet : 0;
}

BOOL GpiDeleteSetId(HPS hps, LONG lcid) {
  if (!hps || !hps->logicalFonts.erase(lcid)) return FALSE;
  if (hps->charSet == lcid) hps->charSet = 0;
  return TRUE;
}

BOOL GpiQueryFontMetrics(HPS hps, LONG length, FONTMETRICS* metrics) {
  if (!hps || !metrics || length <= 0 || !HaveDesktop()) return FALSE;
  const PresentationSpace::LogicalFont* selected = Selected(hps);
  QFont font = selected ? selected->font : DefaultFont();
  const DisplayFont* d = selected ? FindFont(selected->match) : FindDefault();
  FONTMETRICS m{};
  SHORT dpi = FontResolution();
  if (d) {
    m = d->metrics;
  } else {
    std::string face = FaceName(QFontInfo(font).family());
    std::memcpy(m.szFacename, face.data(), face.size());
    std::memcpy(m.szFamilyname, face.data(), face.size());
    m.sNominalPointSize = static_cast<SHORT>(std::lround(QFontInfo(font).pointSizeF() * 10));
    m.sXDeviceRes = dpi;
    m.sYDeviceRes = dpi;
    m.fsType = QFontInfo(font).fixedPitch() ? FM_TYPE_FIXED : 0;
  }
  QFontMetrics q(font);
  m.lEmHeight = QFontInfo(font).pixelSize();
  m.lXHeight = q.xHeight();
  m.lMaxAscender = q.ascent();
  m.lMaxDescender = q.descent();
  m.lInternalLeading = std::max(0, q.height() - m.lEmHeight);
  m.lExternalLeading = std::max(0, q.leading());
  m.lAveCharWidth = q.averageCharWidth();
  m.lMaxCharInc = q.maxWidth();
  m.lEmInc = q.horizontalAdvance(QLatin1Char('M'));
  m.lMaxBaselineExt = q.ascent() + q.descent();
  std::memcpy(metrics, &m, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof m));
  return TRUE;
}

BOOL GpiQueryWidthTable(HPS hps, LONG first, LONG count, LONG* widths) {
  if (!hps || !widths || first < 0 || count < 0 || first + count > 256 || !HaveDesktop())
    return FALSE;
  const std::array<LONG, 256>& table = Widths(CurrentFont(hps));
  std::copy(table.begin() + first, table.begin() + first + count, widths);
  return TRUE;
}

namespace {
DeviceContext display{};
}

HDC GpiQueryDevice(HPS hps) {
  return hps ? &display : nullptr;
}

HDC WinOpenWindowDC(HWND hwnd) {
  return hwnd ? &display : nullptr;
}

BOOL DevQueryCaps(HDC hdc, LONG start, LONG count, LONG* data) {
  if (!hdc || !data || start < 0 || count < 0) return FALSE;
  LONG dpi = FontResolution();
  for (LONG i = 0; i < count; ++i) {
    switch (start + i) {
      case CAPS_HORIZONTAL_FONT_RES:
      case CAPS_VERTICAL_FONT_RES:
        data[i] = dpi;
        break;
      case CAPS_HORIZONTAL_RESOLUTION:
      case CAPS_VERTICAL_RESOLUTION:
        data[i] = static_cast<LONG>(std::lround(dpi * 10000.0 / 254.0));
        break;
      default:
        data[i] = 0;
    }
  }
  return TRUE;
}

BOOL WinQueryPointerInfo(HPOINTER pointer, POINTERINFO* info) {
  if (!pointer || !info) return FALSE;
  // The desktop draws its own pointers and does not tell their hotspots: the
  // arrow points from its top left corner, the others from their middle.
  if (pointer == WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE))
    *info = POINTERINFO{TRUE, 0, 31};
  else if (pointer == WinQuerySysPointer(HWND_DESKTOP, SPTR_TEXT, FALSE) ||
           pointer == WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE))
    *info = POINTERINFO{TRUE, 16, 16};
  else
    return FALSE;
  return TRUE;
}
