// The user profile on an INI file kept through QSettings: applications are groups,
// binary values byte arrays of their exact size, integers and text plain values.
#include "platform/profile.h"

#include <errno.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

namespace {

constexpr const char* SYSTEM_APP = "PM_ControlPanel";
constexpr const char* LOGO_TIME_KEY = "LogoDisplayTime";
constexpr int LOGO_TIME_DEFAULT = 2000;

// One lock for the whole layer: the print thread reads the port targets while the
// main thread may be writing the option records.
std::mutex profileLock;
std::optional<std::string> chosenPath;  // set by PrfUseProfileFile
std::string currentPath;                // empty until resolved
bool systemSettingsChecked = false;
std::string refusedPath;  // the last profile said to be unusable, so it is said once

std::string DefaultProfilePath() {
  // A relative XDG_CONFIG_HOME is invalid and is ignored, as the base directory
  // rules ask.
  const char* config = getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') return std::string(config) + "/Scanlet/profile.ini";
  const char* home = getenv("HOME");
  if (!home || !*home) {
    const passwd* entry = getpwuid(getuid());
    home = entry ? entry->pw_dir : "";
  }
  return std::string(home) + "/.config/Scanlet/profile.ini";
}

// Called with profileLock held, as is everything below.
const std::string& ResolvePath() {
  if (currentPath.empty()) currentPath = chosenPath ? *chosenPath : DefaultProfilePath();
  return currentPath;
}

// Where a profile path leads, links followed: the file to read and replace.
// A link that leads nowhere yet leads to the name it gives, so that the first
// write creates the target and the link stays. Empty when the links loop.
std::string FollowLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char target[PATH_MAX];
    ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
    if (length < 0) return path;
    std::string next(target, static_cast<std::size_t>(length));
    if (next[0] != '/') next = path.substr(0, path.find_last_of('/') + 1) + next;
    path = next;
  }
  return {};
}

// The file behind the profile, when it is one the layer may open: a regular
// file, or nothing yet. Anything else (a device, a FIFO, a socket, a directory)
// is never opened, so that a read cannot hang and a write cannot replace it; the
// program then runs on its defaults and says once why.
std::optional<std::string> UsableFile() {
  const std::string& path = ResolvePath();
  std::string file = FollowLinks(path);
  const char* reason = nullptr;
  struct stat info;
  if (file.empty()) {
    reason = "its symbolic links form a loop";
  } else if (stat(file.c_str(), &info) == 0) {
    if (S_ISREG(info.st_mode)) return file;
    reason = S_ISDIR(info.st_mode)    ? "it is a directory"
             : S_ISFIFO(info.st_mode) ? "it is a FIFO"
             : S_ISSOCK(info.st_mode) ? "it is a socket"
             : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? "it is a device"
                                                               : "it is not a regular file";
  } else if (errno == ENOENT) {
    return file;
  } else {
    reason = std::strerror(errno);
  }
  if (refusedPath != path) {
    refusedPath = path;
    std::fprintf(stderr, "scanlet: profile %s not used (%s); running on the defaults\n",
                 path.c_str(), reason);
  }
  return std::nullopt;
}

QString PathName(const std::string& file) {
  return QString::fromStdString(file);
}

// QSettings reads "/" and "\" in a name as a level of groups, so "A/B" key "C" and
// "A" key "B/C" would be one entry. Escape them (and the escape character) so that
// every application and key name stays a single level.
QString EscapeName(PCSZ name) {
  QString text = QString::fromUtf8(name);
  QString escaped;
  escaped.reserve(text.size());
  for (QChar c : text) {
    if (c == u'%')
      escaped += u"%25";
    else if (c == u'/')
      escaped += u"%2F";
    else if (c == u'\\')
      escaped += u"%5C";
    else
      escaped += c;
  }
  return escaped;
}

bool ValidName(PCSZ name) {
  return name && *name;
}

QString EntryName(PCSZ app, PCSZ key) {
  return EscapeName(app) + u'/' + EscapeName(key);
}

// Writes the pending change through to the file (QSettings replaces the file
// atomically and merges with what other processes wrote meanwhile).
bool Flush(QSettings& settings) {
  settings.sync();
  return settings.status() == QSettings::NoError;
}

void MakeProfileFolder(const QString& file) {
  QDir().mkpath(QFileInfo(file).absolutePath());
}

// A fresh desktop has its control-panel settings installed; a profile that has none
// gets the installed default once, and never again over what the user set.
void CheckSystemSettings(const QString& file) {
  if (systemSettingsChecked) return;
  QSettings settings(file, QSettings::IniFormat);
  // An unreadable or malformed file is left alone rather than rewritten.
  if (settings.status() != QSettings::NoError) return;
  if (settings.childGroups().contains(QString::fromLatin1(SYSTEM_APP))) {
    systemSettingsChecked = true;
    return;
  }
  MakeProfileFolder(file);
  settings.setValue(EntryName(SYSTEM_APP, LOGO_TIME_KEY), LOGO_TIME_DEFAULT);
  // When the file cannot be written, try again on the next call.
  systemSettingsChecked = Flush(settings);
}

std::optional<QVariant> ReadEntry(PCSZ app, PCSZ key) {
  if (!ValidName(app) || !ValidName(key)) return std::nullopt;
  std::optional<std::string> usable = UsableFile();
  if (!usable) return std::nullopt;
  QString file = PathName(*usable);
  CheckSystemSettings(file);
  QSettings settings(file, QSettings::IniFormat);
  QVariant value = settings.value(EntryName(app, key));
  if (!value.isValid()) return std::nullopt;
  return value;
}

// The INI reader turns an unquoted value with commas into a list; a hand-edited
// command line such as "|lp -o raw,x" must come back as one text.
QString TextOf(const QVariant& value) {
  if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(u',');
  return value.toString();
}

// The bytes of a value as a binary record: byte arrays as they are, text as its
// UTF-8 bytes and a terminating zero.
QByteArray BytesOf(const QVariant& value) {
  if (value.typeId() == QMetaType::QByteArray) return value.toByteArray();
  QByteArray bytes = TextOf(value).toUtf8();
  bytes.append('\0');
  return bytes;
}

// The text of a value: a byte array up to its first zero, other values as text.
QString StringOf(const QVariant& value) {
  if (value.typeId() == QMetaType::QByteArray) {
    QByteArray bytes = value.toByteArray();
    qsizetype end = bytes.indexOf('\0');
    return QString::fromUtf8(end < 0 ? bytes : bytes.left(end));
  }
  return TextOf(value);
}

BOOL WriteEntry(PCSZ app, PCSZ key, const QVariant* value) {
  if (!ValidName(app) || (key && !*key)) return FALSE;
  std::optional<std::string> usable = UsableFile();
  if (!usable) return FALSE;
  QString file = PathName(*usable);
  CheckSystemSettings(file);
  MakeProfileFolder(file);
  QSettings settings(file, QSettings::IniFormat);
  if (!key)
    settings.remove(EscapeName(app));
  else if (!value)
    settings.remove(EntryName(app, key));
  else
    settings.setValue(EntryName(app, key), *value);
  return Flush(settings) ? TRUE : FALSE;
}

}  // namespace

BOOL WinQueryProfileData(HAB hab, PCSZ app, PCSZ key, PVOID buffer, ULONG* size) {
  if (!size) return FALSE;
  std::lock_guard<std::mutex> hold(profileLock);
  std::optional<QVariant> value = ReadEntry(app, key);
  if (!value) {
    *size = 0;
    return FALSE;
  }
  QByteArray bytes = BytesOf(*value);
  ULONG stored = static_cast<ULONG>(bytes.size());
  if (buffer && *size > 0) std::memcpy(buffer, bytes.constData(), std::min(stored, *size));
  *size = stored;
  return TRUE;
}

BOOL WinWriteProfileData(HAB hab, PCSZ app, PCSZ key, const void* data, ULONG size) {
  std::lock_guard<std::mutex> hold(profileLock);
  if (!data) return WriteEntry(app, key, nullptr);
  QVariant value(QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(size)));
  return WriteEntry(app, key, &value);
}

LONG WinQueryProfileInt(HAB hab, PCSZ app, PCSZ key, LONG defaultValue) {
  std::lock_guard<std::mutex> hold(profileLock);
  std::optional<QVariant> value = ReadEntry(app, key);
  if (!value) return defaultValue;
  bool ok = false;
  LONG number = StringOf(*value).trimmed().toInt(&ok, 10);
  return ok ? number : defaultValue;
}

ULONG WinQueryProfileString(HAB hab, PCSZ app, PCSZ key, PCSZ defaultText, PSZ buffer,
                            ULONG bufferSize) {
  if (!buffer || bufferSize == 0) return 0;
  QByteArray text;
  {
    std::lock_guard<std::mutex> hold(profileLock);
    std::optional<QVariant> value = ReadEntry(app, key);
    if (value)
      text = StringOf(*value).toUtf8();
    else if (defaultText)
      text = QByteArray(defaultText);
  }
  ULONG length = std::min(static_cast<ULONG>(text.size()), bufferSize - 1);
  std::memcpy(buffer, text.constData(), length);
  buffer[length] = '\0';
  return length + 1;
}

BOOL WinWriteProfileString(HAB hab, PCSZ app, PCSZ key, PCSZ text) {
  std::lock_guard<std::mutex> hold(profileLock);
  if (!text) return WriteEntry(app, key, nullptr);
  QVariant value(QString::fromUtf8(text));
  return WriteEntry(app, key, &value);
}

void PrfUseProfileFile(const char* path) {
  std::lock_guard<std::mutex> hold(profileLock);
  if (path)
    chosenPath = path;
  else
    chosenPath.reset();
  currentPath.clear();
  systemSettingsChecked = false;
  refusedPath.clear();
}

const char* PrfQueryProfileFile() {
  std::lock_guard<std::mutex> hold(profileLock);
  return ResolvePath().c_str();
}
