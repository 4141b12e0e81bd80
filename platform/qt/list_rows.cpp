// The list box's rows, and the search for the widest of them without measuring
// each.
#include "platform/qt/list_rows.h"

#include <QFontMetricsF>
#include <algorithm>
#include <array>

namespace platform {
namespace {

// The sum of the advances of a text's characters: it bounds the text's width
// from above, as kerning and ligatures between the letters of a name take from
// it (a font that kerns letters apart would leave its widest name a pixel short).
class AdvanceBound {
 public:
  explicit AdvanceBound(const QFontMetricsF& metrics) : metrics_(metrics) { latin_.fill(-1); }
  qreal operator()(const QString& text) {
    qreal sum = 0;
    for (QChar c : text) {
      if (c.unicode() >= latin_.size()) {
        sum += metrics_.horizontalAdvance(c);
        continue;
      }
      qreal& advance = latin_[c.unicode()];
      if (advance < 0) advance = metrics_.horizontalAdvance(c);
      sum += advance;
    }
    return sum;
  }

 private:
  const QFontMetricsF& metrics_;
  std::array<qreal, 256> latin_;
};

}  // namespace

int ListRows::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : count();
}

QVariant ListRows::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || index.row() < 0 || index.row() >= count()) return {};
  return Text(index.row());
}

std::string ListRows::Bytes(int row) const {
  const ListRow& r = rows_[static_cast<std::size_t>(row)];
  QByteArray bytes = r.bytes.isNull() ? r.text.toLatin1() : r.bytes;
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void ListRows::Insert(int at, ListRow row) {
  beginInsertRows(QModelIndex(), at, at);
  rows_.insert(rows_.begin() + at, std::move(row));
  endInsertRows();
  if (widest_ < 0) return;
  if (at <= widest_) ++widest_;
  QFontMetricsF metrics(widestFont_);
  const QString& text = Text(at);
  if (AdvanceBound(metrics)(text) <= widestWidth_) return;
  qreal width = metrics.horizontalAdvance(text);
  if (width > widestWidth_) {
    widest_ = at;
    widestWidth_ = width;
  }
}

void ListRows::Remove(int row) {
  beginRemoveRows(QModelIndex(), row, row);
  rows_.erase(rows_.begin() + row);
  endRemoveRows();
  if (row == widest_)
    widest_ = -1;
  else if (row < widest_)
    --widest_;
}

void ListRows::SetRow(int row, ListRow replacement) {
  rows_[static_cast<std::size_t>(row)] = std::move(replacement);
  widest_ = -1;
  emit dataChanged(index(row), index(row));
}

std::vector<ListRow> ListRows::TakeAll() {
  beginResetModel();
  std::vector<ListRow> all = std::move(rows_);
  rows_.clear();
  widest_ = -1;
  endResetModel();
  return all;
}

void ListRows::Replace(std::vector<ListRow> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  widest_ = -1;
  endResetModel();
}

// Only the rows whose bound passes the widest width measured so far are
// measured, widest bound first; among many names that is a handful.
int ListRows::WidestRow(const QFont& font) const {
  if (rows_.empty()) return -1;
  if (widest_ >= 0 && font == widestFont_) return widest_;
  QFontMetricsF metrics(font);
  AdvanceBound bound(metrics);
  std::vector<qreal> bounds(rows_.size());
  for (std::size_t i = 0; i < rows_.size(); ++i) bounds[i] = bound(rows_[i].text);
  auto first = std::max_element(bounds.begin(), bounds.end()) - bounds.begin();
  int widest = static_cast<int>(first);
  qreal widestWidth = metrics.horizontalAdvance(rows_[static_cast<std::size_t>(first)].text);
  std::vector<int> candidates;
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (bounds[i] > widestWidth && static_cast<int>(i) != widest)
      candidates.push_back(static_cast<int>(i));
  std::sort(candidates.begin(), candidates.end(), [&](int a, int b) {
    return bounds[static_cast<std::size_t>(a)] > bounds[static_cast<std::size_t>(b)];
  });
  for (int i : candidates) {
    if (bounds[static_cast<std::size_t>(i)] <= widestWidth) break;
    qreal width = metrics.horizontalAdvance(rows_[static_cast<std::size_t>(i)].text);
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
