// The rows of a list box as the view shows them: the names' bytes kept one
// after another, and a delegate that sizes every row as the widest one, so that
// a list of any length is laid out at once and still scrolls sideways to its
// longest name.
#pragma once

#include <QAbstractListModel>
#include <QFont>
#include <QString>
#include <QStyledItemDelegate>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A name as the program gave it. Printable ASCII shows as its bytes; anything
// else as UTF-8, while the bytes stay what a query gives back.
struct RowText {
  std::string_view bytes;
  bool ascii;
};
RowText RowTextOf(std::string_view bytes);
QString ShownText(RowText text);

// Sorted lists order names as a reader expects: case only breaks ties. The
// order of the texts as shown, without making them for printable ASCII.
int CompareRows(RowText a, RowText b);

// Names in one buffer: a list of a hundred thousand names costs a few
// allocations, not one or two for each name. A row changed or taken out leaves
// its bytes behind until the store is made afresh.
class RowStore {
 public:
  int count() const { return static_cast<int>(rows_.size()); }
  RowText Text(int row) const;
  void Insert(int at, RowText text);
  void Append(RowText text) { Insert(count(), text); }
  void Remove(int row);
  void Set(int row, RowText text);
  void Reserve(std::size_t rows, std::size_t bytes);
  std::size_t ByteCount() const { return bytes_.size(); }

 private:
  struct Row {
    std::uint32_t at;
    std::uint32_t length;
    bool ascii;
  };
  void DropUnused();

  std::string bytes_;
  std::vector<Row> rows_;
  std::size_t unused_ = 0;  // bytes no row refers to
};

class ListRows : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  // The view asks an index of every row as it lays out a list: answered without
  // asking the counts of rows and columns each time.
  QModelIndex index(int row, int column = 0,
                    const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  int count() const { return rows_.count(); }
  RowText Row(int row) const { return rows_.Text(row); }
  QString Text(int row) const { return ShownText(Row(row)); }
  std::string Bytes(int row) const { return std::string(Row(row).bytes); }
  void Insert(int at, RowText text);
  void Remove(int row);
  void SetRow(int row, RowText text);
  // Takes every row out, leaving the list empty.
  RowStore TakeAll();
  void Replace(RowStore rows);

  // The row whose text is widest in font; -1 when there are none.
  int WidestRow(const QFont& font) const;

 private:
  RowStore rows_;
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
