// The clipboard on the desktop's clipboard, and the primary selection offered
// lazily: the text is made only when another program asks for it.
#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <cstring>
#include <string>

#include "platform/qt/window_record.h"
#include "platform/testing.h"

namespace {

// As much as the clipboard takes, so that a middle-click pastes what Copy would.
constexpr ULONG PRIMARY_TEXT_SIZE = 16 * 1024 * 1024;

SEL given = 0;    // the segment the program handed over, while its text is the desktop's
SEL queried = 0;  // the desktop's text in the program's form, made for WinQueryClipbrdData

void FreeSegment(SEL* sel) {
  if (*sel) DosFreeSeg(*sel);
  *sel = 0;
}

// CR LF becomes the desktop's LF; the text is UTF-8 on both sides.
QString ToDesktopText(const char* text) {
  std::string lf;
  for (const char* p = text; *p; ++p)
    if (!(p[0] == '\r' && p[1] == '\n')) lf.push_back(*p);
  return platform::FromUtf8(lf);
}

std::string FromDesktopText(const QString& text) {
  std::string lf = platform::ToUtf8(text);
  std::string crlf;
  for (std::size_t i = 0; i < lf.size(); ++i) {
    if (lf[i] == '\n' && (i == 0 || lf[i - 1] != '\r')) crlf.push_back('\r');
    crlf.push_back(lf[i]);
  }
  return crlf;
}

class PrimaryText : public QMimeData {
 public:
  explicit PrimaryText(SelectionTextProvider provide) : provide_(provide) {}
  QStringList formats() const override { return {QStringLiteral("text/plain")}; }
  bool hasFormat(const QString& mimeType) const override {
    return mimeType == QLatin1String("text/plain");
  }

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
    if (mimeType != QLatin1String("text/plain")) return {};
    std::string buffer(PRIMARY_TEXT_SIZE, '\0');
    provide_(buffer.data(), PRIMARY_TEXT_SIZE);
    buffer[PRIMARY_TEXT_SIZE - 1] = 0;
    return ToDesktopText(buffer.c_str());
  }

 private:
  SelectionTextProvider provide_;
};

QClipboard* Clipboard() {
  platform::EnsureApplication();
  return QGuiApplication::clipboard();
}

}  // namespace

BOOL WinOpenClipbrd(HAB hab) {
  return Clipboard() != nullptr;
}

BOOL WinEmptyClipbrd(HAB hab) {
  FreeSegment(&given);
  FreeSegment(&queried);
  Clipboard()->clear(QClipboard::Clipboard);
  return TRUE;
}

BOOL WinSetClipbrdData(HAB hab, ULONG data, ULONG format, ULONG flags) {
  if (format != CF_TEXT || !(flags & CFI_SELECTOR)) return FALSE;
  const BYTE* text = MAKEP(data);
  if (!text) return FALSE;
  if (given != data) FreeSegment(&given);
  given = data;
  Clipboard()->setText(ToDesktopText(reinterpret_cast<const char*>(text)), QClipboard::Clipboard);
  return TRUE;
}

ULONG WinQueryClipbrdData(HAB hab, ULONG format) {
  if (format != CF_TEXT) return 0;
  QClipboard* clipboard = Clipboard();
  if (given && clipboard->ownsClipboard()) return given;
  // Another program's text, or ours on a desktop that does not say who owns it.
  QString text = clipboard->text(QClipboard::Clipboard);
  FreeSegment(&queried);
  if (given && text == ToDesktopText(reinterpret_cast<const char*>(MAKEP(given)))) return given;
  if (text.isEmpty()) return 0;
  std::string bytes = FromDesktopText(text);
  if (!DosAllocSeg(static_cast<ULONG>(bytes.size() + 1), &queried, SEG_NONSHARED)) return 0;
  std::memcpy(MAKEP(queried), bytes.c_str(), bytes.size() + 1);
  return queried;
}

BOOL WinCloseClipbrd(HAB hab) {
  return TRUE;
}

BOOL WinOfferPrimarySelection(HAB hab, SelectionTextProvider provide) {
  QClipboard* clipboard = Clipboard();
  if (!clipboard->supportsSelection()) return FALSE;
  if (!provide) {
    if (clipboard->ownsSelection()) clipboard->clear(QClipboard::Selection);
    return TRUE;
  }
  clipboard->setMimeData(new PrimaryText(provide), QClipboard::Selection);
  return TRUE;
}

std::string PlatformDesktopClipboardText() {
  return Clipboard()->text(QClipboard::Clipboard).toStdString();
}
