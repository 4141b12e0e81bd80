// The rows of a list box as the view shows them: a plain vector of names, and a
// delegate that sizes every row as the widest one, so that a list of any length
// is laid out at once and still scrolls sideways to its longest name.
#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QFont>
#include <QString>
#include <QStyledItemDelegate>
#include <string>
#include <vector>

namespace platform {

// A name as shown, and the program's own bytes where the shown text does not
// give them back (anything but printable ASCII).
struct ListRow {
  QString text;
  QByteArray bytes;
};

class ListRows : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  int count() const { return static_cast<int>(rows_.size()); }
  const QString& Text(int row) const { return rows_[static_cast<std::size_t>(row)].text; }
  std::string Bytes(int row) const;
  void Insert(int at, ListRow row);
  void Remove(int row);
  void SetRow(int row, ListRow replacement);
  // Takes every row out, leaving the list empty.
  std::vector<ListRow> TakeAll();
  void Replace(std::vector<ListRow> rows);

  // The row whose text is widest in font; -1 when there are none.
  int WidestRow(const QFont& font) const;

 private:
  std::vector<ListRow> rows_;
  mutable int widest_ = -1;  // -1: not known
  mutable qreal widestWidth_ = 0;
  mutable QFont widestFont_;
};

// Gives every row the size of the widest one; set only on views with uniform
// item sizes, which ask it once per layout.
class WidestRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace platform
