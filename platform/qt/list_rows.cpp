// The list box's rows, their order, and the search for the widest of them
// without measuring each.
#include "platform/qt/list_rows.h"

#include <QFontMetricsF>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace platform {
namespace {

char FoldAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Texts of printable ASCII compare as their bytes, letters folded for the first
// look: what comparing the texts ignoring case and then with it gives.
int CompareAscii(std::string_view a, std::string_view b) {
  std::size_t shorter = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < shorter; ++i) {
    char x = FoldAscii(a[i]), y = FoldAscii(b[i]);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// The sum of the advances of a text's characters: it bounds the text's width
// from above, as kerning and ligatures between the letters of a name take from
// it (a font that kerns letters apart would leave its widest name a pixel short).
// Summed in whole steps of a 4096th of a pixel, each advance rounded up, so that
// the sum stays a bound and a long list is summed quickly.
class AdvanceBound {
 public:
  explicit AdvanceBound(const QFontMetricsF& metrics) : metrics_(metrics) {
    latin_.fill(-1);
    for (char16_t c = 0x20; c <= 0x7E; ++c) Latin(c);
  }
  qreal operator()(RowText text) {
    std::int64_t sum = 0;
    if (text.ascii) {
      for (char c : text.bytes) sum += latin_[static_cast<unsigned char>(c)];
      return Pixels(sum);
    }
    for (QChar c : ShownText(text))
      sum +=
          c.unicode() < latin_.size() ? Latin(c.unicode()) : Steps(metrics_.horizontalAdvance(c));
    return Pixels(sum);
  }

 private:
  static constexpr qreal STEPS = 4096;
  static std::int64_t Steps(qreal pixels) {
    return static_cast<std::int64_t>(std::ceil(pixels * STEPS));
  }
  static qreal Pixels(std::int64_t steps) { return static_cast<qreal>(steps) / STEPS; }
  std::int64_t Latin(char16_t c) {
    std::int64_t& advance = latin_[c];
    if (advance < 0) advance = Steps(metrics_.horizontalAdvance(QChar(c)));
    return advance;
  }

  const QFontMetricsF& metrics_;
  std::array<std::int64_t, 256> latin_;
};

}  // namespace

RowText RowTextOf(std::string_view bytes) {
  for (char c : bytes)
    if (c < 0x20 || c > 0x7E) return {bytes, false};
  return {bytes, true};
}

QString ShownText(RowText text) {
  auto size = static_cast<qsizetype>(text.bytes.size());
  return text.ascii ? QString::fromLatin1(text.bytes.data(), size)
                    : QString::fromUtf8(text.bytes.data(), size);
}

int CompareRows(RowText a, RowText b) {
  if (a.ascii && b.ascii) return CompareAscii(a.bytes, b.bytes);
  QString x = ShownText(a), y = ShownText(b);
  int c = QString::compare(x, y, Qt::CaseInsensitive);
  return c != 0 ? c : QString::compare(x, y, Qt::CaseSensitive);
}

RowText RowStore::Text(int row) const {
  const Row& r = rows_[static_cast<std::size_t>(row)];
  return {std::string_view(bytes_.data() + r.at, r.length), r.ascii};
}

void RowStore::Insert(int at, RowText text) {
  // A row of this store itself would move as the bytes grow.
  std::string copy;
  if (text.bytes.data() >= bytes_.data() && text.bytes.data() < bytes_.data() + bytes_.size()) {
    copy.assign(text.bytes);
    text.bytes = copy;
  }
  Row row{static_cast<std::uint32_t>(bytes_.size()), static_cast<std::uint32_t>(text.bytes.size()),
          text.ascii};
  bytes_.append(text.bytes);
  if (at == count())
    rows_.push_back(row);
  else
    rows_.insert(rows_.begin() + at, row);
}

void RowStore::Remove(int row) {
  unused_ += rows_[static_cast<std::size_t>(row)].length;
  rows_.erase(rows_.begin() + row);
  DropUnused();
}

void RowStore::Set(int row, RowText text) {
  Insert(row, text);
  Remove(row + 1);
}

void RowStore::Reserve(std::size_t rows, std::size_t bytes) {
  rows_.reserve(rows);
  bytes_.reserve(bytes);
}

// A list edited for long keeps no more than as much again as its rows hold.
void RowStore::DropUnused() {
  if (unused_ < (std::size_t{1} << 16) || unused_ < bytes_.size() / 2) return;
  RowStore kept;
  kept.Reserve(rows_.size(), bytes_.size() - unused_);
  for (int row = 0; row < count(); ++row) kept.Append(Text(row));
  *this = std::move(kept);
}

int ListRows::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : count();
}

QModelIndex ListRows::index(int row, int column, const QModelIndex& parent) const {
  if (row < 0 || row >= count() || column != 0 || parent.isValid()) return {};
  return createIndex(row, column);
}

QVariant ListRows::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || index.row() < 0 || index.row() >= count()) return {};
  return Text(index.row());
}

void ListRows::Insert(int at, RowText text) {
  beginInsertRows(QModelIndex(), at, at);
  rows_.Insert(at, text);
  endInsertRows();
  if (widest_ < 0) return;
  if (at <= widest_) ++widest_;
  QFontMetricsF metrics(widestFont_);
  if (AdvanceBound(metrics)(Row(at)) <= widestWidth_) return;
  qreal width = metrics.horizontalAdvance(Text(at));
  if (width > widestWidth_) {
    widest_ = at;
    widestWidth_ = width;
  }
}

void ListRows::Remove(int row) {
  beginRemoveRows(QModelIndex(), row, row);
  rows_.Remove(row);
  endRemoveRows();
  if (row == widest_)
    widest_ = -1;
  else if (row < widest_)
    --widest_;
}

void ListRows::SetRow(int row, RowText text) {
  rows_.Set(row, text);
  widest_ = -1;
  emit dataChanged(index(row), index(row));
}

RowStore ListRows::TakeAll() {
  beginResetModel();
  RowStore all = std::move(rows_);
  rows_ = RowStore();
  widest_ = -1;
  endResetModel();
  return all;
}

void ListRows::Replace(RowStore rows) {
  beginResetModel();
  rows_ = std::move(rows);
  widest_ = -1;
  endResetModel();
}

// Only the rows whose bound passes the widest width measured so far are
// measured, widest bound first; among many names that is a handful.
int ListRows::WidestRow(const QFont& font) const {
  if (count() == 0) return -1;
  if (widest_ >= 0 && font == widestFont_) return widest_;
  QFontMetricsF metrics(font);
  AdvanceBound bound(metrics);
  std::vector<qreal> bounds(static_cast<std::size_t>(count()));
  int widest = 0;
  for (int i = 0; i < count(); ++i) {
    qreal b = bounds[static_cast<std::size_t>(i)] = bound(Row(i));
    if (b > bounds[static_cast<std::size_t>(widest)]) widest = i;
  }
  qreal widestWidth = metrics.horizontalAdvance(Text(widest));
  std::vector<int> candidates;
  for (std::size_t i = 0; i < bounds.size(); ++i)
    if (bounds[i] > widestWidth && static_cast<int>(i) != widest)
      candidates.push_back(static_cast<int>(i));
  std::sort(candidates.begin(), candidates.end(), [&](int a, int b) {
    return bounds[static_cast<std::size_t>(a)] > bounds[static_cast<std::size_t>(b)];
  });
  for (int i : candidates) {
    if (bounds[static_cast<std::size_t>(i)] <= widestWidth) break;
    qreal width = metrics.horizontalAdvance(Text(i));
    if (width > widestWidth) {
      widest = i;
      widestWidth = width;
    }
  }
  widest_ = widest;
  widestWidth_ = widestWidth;
  widestFont_ = font;
  return widest_;
}

QSize WidestRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
  const auto* rows = static_cast<const ListRows*>(index.model());
  int widest = rows ? rows->WidestRow(option.font) : -1;
  return QStyledItemDelegate::sizeHint(option, widest >= 0 ? rows->index(widest) : index);
}

}  // namespace platform
