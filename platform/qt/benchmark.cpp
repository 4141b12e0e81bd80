// The drawing floor of the paint benchmark: the same strings through plain
// QPainter::drawText, which is what a straightforward viewer would do.
#include "platform/benchmark.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include "platform/codepage.h"
#include "platform/qt/presentation_space.h"

using namespace platform;

// Returns the mean milliseconds one pass takes to paint the lines into an off-screen image in the
// font of hps. Strings become QStrings before the clock starts, so conversion costs stay out of
// the figure, while the white fill and painter setup count in each pass. repeats is the divisor
// and must be above zero.
double PlatformDrawTextFloorMs(HPS hps, LONG cx, LONG cy, LONG lineHeight,
                               const std::vector<std::string>& lines, int repeats,
                               bool utf8) {
  QImage image(cx, cy, QImage::Format_RGB32);
  QFont font = CurrentFont(hps);
  std::vector<QString> texts;
  for (const std::string& line : lines) {
    QString s;
    if (utf8)
      s = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    else
      for (unsigned char b : line) s.append(QChar(Cp850ToUnicode(b)));
    texts.push_back(s);
  }
  QElapsedTimer clock;
  clock.start();
  for (int r = 0; r < repeats; ++r) {
    QPainter p(&image);
    p.fillRect(image.rect(), Qt::white);
    p.setFont(font);
    p.setPen(Qt::black);
    int ascent = QFontMetrics(font).ascent();
    // drawText takes the baseline, hence the ascent: with lineHeight 16 and ascent 12, baselines
    // fall at 12, 28, 44.
    for (std::size_t i = 0; i < texts.size(); ++i)
      p.drawText(QPointF(0, static_cast<qreal>(i) * lineHeight + ascent), texts[i]);
  }
  return static_cast<double>(clock.nsecsElapsed()) / 1e6 / repeats;
}
