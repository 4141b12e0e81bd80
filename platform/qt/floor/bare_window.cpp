// The start-up benchmark's floor: the least a Qt Widgets program does to show a
// titled 800 x 560 window with a screen of text, the first lines of FILE when one
// is named. Not part of the viewer; built beside the benchmark.
#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QPainter>
#include <QStringList>
#include <QWidget>

namespace {

class TextWindow : public QWidget {
 public:
  explicit TextWindow(QStringList lines) : lines_(std::move(lines)) {
    setWindowTitle(QStringLiteral("Bare window"));
    resize(800, 560);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(Qt::black);
    painter.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    int height = painter.fontMetrics().height();
    int y = painter.fontMetrics().ascent();
    for (const QString& line : lines_) {
      if (y > this->height()) break;
      painter.drawText(0, y, line);
      y += height;
    }
  }

 private:
  QStringList lines_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QStringList lines;
  if (argc > 1) {
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (file.open(QIODevice::ReadOnly))
      lines = QString::fromLatin1(file.read(65535)).split(QLatin1Char('\n'));
  } else {
    lines << QStringLiteral("Bare window");
  }
  TextWindow window(lines);
  window.show();
  return app.exec();
}
