// The Qt widgets behind our windows: a plain window that shows its backing image
// and turns input into messages, and the top-level frame.
#pragma once

#include <QWidget>

#include "platform/qt/window_record.h"

namespace platform {

class WindowWidget : public QWidget {
 public:
  WindowWidget(HWND hwnd, QWidget* parent);
  HWND hwnd() const { return hwnd_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool) override { return false; }

 private:
  void PostMouse(ULONG msg, QMouseEvent* event);
  HWND hwnd_;
};

class FrameWidget : public QWidget {
 public:
  FrameWidget(HWND hwnd, Qt::WindowFlags flags);
  HWND hwnd() const { return hwnd_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  HWND hwnd_;
};

// Translation of a Qt key event into WM_CHAR parameters; false when the key has
// no meaning for the program (a lone modifier, for instance).
bool TranslateKey(const QKeyEvent* event, bool up, MPARAM* mp1, MPARAM* mp2);

}  // namespace platform
