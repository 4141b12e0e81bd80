// Positions in a document and amounts of them, as types that do not mix: a line
// is not a count, a hex row is not a line, an offset is neither. Each wraps one
// 64-bit integer and compiles to it.
//
//   Line{n}, LineCount{n}, HexRow{n}, FileOffset{n}   made from an integer, explicitly
//   x.value()                                         the integer back
//   Line + LineCount -> Line    Line - Line -> LineCount    (likewise HexRow, ViewRow)
//   FileOffset + bytes -> FileOffset    FileOffset - FileOffset -> bytes (uint64)
//   OffsetOfRow, RowOfOffset, RowsBefore               hex rows and offsets
//   ViewRowOf, LineOf, HexRowOf, ViewRowsOf, LinesOf   a view's rows and what they show
//   Column{n} + characters -> Column    Column - Column -> characters (int)
#pragma once

#include <cstdint>

// An amount of positions of one kind: a number of lines, of rows. Signed, so that
// a difference may be negative.
template <class Tag>
class Amount {
 public:
  constexpr Amount() = default;
  constexpr explicit Amount(std::int64_t value) : value_(value) {}
  constexpr std::int64_t value() const { return value_; }

  // Spelt out rather than a defaulted <=>, which the compiler turns into set-and-or
  // sequences in the accessors' hot branches.
  friend constexpr bool operator==(Amount a, Amount b) { return a.value_ == b.value_; }
  friend constexpr bool operator!=(Amount a, Amount b) { return a.value_ != b.value_; }
  friend constexpr bool operator<(Amount a, Amount b) { return a.value_ < b.value_; }
  friend constexpr bool operator<=(Amount a, Amount b) { return a.value_ <= b.value_; }
  friend constexpr bool operator>(Amount a, Amount b) { return a.value_ > b.value_; }
  friend constexpr bool operator>=(Amount a, Amount b) { return a.value_ >= b.value_; }
  constexpr Amount operator+(Amount b) const { return Amount(value_ + b.value_); }
  constexpr Amount operator-(Amount b) const { return Amount(value_ - b.value_); }
  constexpr Amount operator-() const { return Amount(-value_); }
  constexpr Amount operator*(std::int64_t k) const { return Amount(value_ * k); }
  constexpr Amount operator/(std::int64_t k) const { return Amount(value_ / k); }
  constexpr std::int64_t operator/(Amount b) const { return value_ / b.value_; }
  constexpr Amount& operator+=(Amount b) {
    value_ += b.value_;
    return *this;
  }
  constexpr Amount& operator-=(Amount b) {
    value_ -= b.value_;
    return *this;
  }
  template <class Stream>  // for test output; a template, so that no stream header is needed
  friend auto operator<<(Stream& out, Amount a) -> decltype(out << std::int64_t{}) {
    return out << a.value_;
  }

 private:
  std::int64_t value_;  // left trivial, as the integer is: tables are calloc'ed
};

// A position of one kind, numbered from 0. Rep is its integer, Diff what the
// distance between two positions is (an Amount, or a plain byte count).
template <class Tag, class Rep, class Diff>
class Position {
 public:
  constexpr Position() = default;
  constexpr explicit Position(Rep value) : value_(value) {}
  constexpr Rep value() const { return value_; }

  friend constexpr bool operator==(Position a, Position b) { return a.value_ == b.value_; }
  friend constexpr bool operator!=(Position a, Position b) { return a.value_ != b.value_; }
  friend constexpr bool operator<(Position a, Position b) { return a.value_ < b.value_; }
  friend constexpr bool operator<=(Position a, Position b) { return a.value_ <= b.value_; }
  friend constexpr bool operator>(Position a, Position b) { return a.value_ > b.value_; }
  friend constexpr bool operator>=(Position a, Position b) { return a.value_ >= b.value_; }
  constexpr Position operator+(Diff d) const { return Position(value_ + Raw(d)); }
  constexpr Position operator-(Diff d) const { return Position(value_ - Raw(d)); }
  constexpr Diff operator-(Position b) const { return Diff(value_ - b.value_); }
  constexpr Position& operator+=(Diff d) {
    value_ += Raw(d);
    return *this;
  }
  constexpr Position& operator-=(Diff d) {
    value_ -= Raw(d);
    return *this;
  }
  constexpr Position& operator++() {
    ++value_;
    return *this;
  }
  constexpr Position& operator--() {
    --value_;
    return *this;
  }
  constexpr Position operator++(int) {
    Position old = *this;
    ++value_;
    return old;
  }
  constexpr Position operator--(int) {
    Position old = *this;
    --value_;
    return old;
  }
  template <class Stream>
  friend auto operator<<(Stream& out, Position p) -> decltype(out << Rep{}) {
    return out << p.value_;
  }

 private:
  static constexpr Rep Raw(Diff d) {
    if constexpr (requires { d.value(); })
      return static_cast<Rep>(d.value());
    else
      return static_cast<Rep>(d);
  }
  Rep value_;
};

template <class Tag, class Rep, class Diff>
constexpr Position<Tag, Rep, Diff> operator+(Diff d, Position<Tag, Rep, Diff> p) {
  return p + d;
}

struct LineTag;
struct HexRowTag;
struct ViewRowTag;
struct ByteTag;
struct ColumnTag;

// A text line of the document; negative is no line.
using LineCount = Amount<LineTag>;
using Line = Position<LineTag, std::int64_t, LineCount>;
// A row of the hex dump: HEX_ROW_BYTES bytes of the file.
using HexRowCount = Amount<HexRowTag>;
using HexRow = Position<HexRowTag, std::int64_t, HexRowCount>;
// A byte of the file; the difference of two offsets is a byte count.
using FileOffset = Position<ByteTag, std::uint64_t, std::uint64_t>;
// A row of a text view: a text line in text display, a hex row in hex display, a
// help line in the help window. Only the view's scrolling counts in them; what a
// row shows is asked through the conversions below.
using ViewRowCount = Amount<ViewRowTag>;
using ViewRow = Position<ViewRowTag, std::int64_t, ViewRowCount>;

// A character of a line's display text (line-number field included), numbered
// from 0 at its left end: where a selection, the Mark cursor or a search hit
// stands in its line. The difference of two columns is a count of characters.
using Column = Position<ColumnTag, std::int32_t, std::int32_t>;

inline constexpr std::int64_t HEX_ROW_BYTES = 16;

constexpr FileOffset OffsetOfRow(HexRow row) {
  return FileOffset(static_cast<std::uint64_t>(row.value()) * HEX_ROW_BYTES);
}
// The row holding the byte at offset.
constexpr HexRow RowOfOffset(FileOffset offset) {
  return HexRow(static_cast<std::int64_t>(offset.value() / HEX_ROW_BYTES));
}
// The rows that hold the bytes before end (a partial last row counts).
constexpr HexRowCount RowsBefore(FileOffset end) {
  return HexRowCount(static_cast<std::int64_t>((end.value() + HEX_ROW_BYTES - 1) / HEX_ROW_BYTES));
}

constexpr ViewRow ViewRowOf(Line line) {
  return ViewRow(line.value());
}
constexpr ViewRow ViewRowOf(HexRow row) {
  return ViewRow(row.value());
}
constexpr Line LineOf(ViewRow row) {
  return Line(row.value());
}
constexpr HexRow HexRowOf(ViewRow row) {
  return HexRow(row.value());
}
constexpr ViewRowCount ViewRowsOf(LineCount count) {
  return ViewRowCount(count.value());
}
constexpr ViewRowCount ViewRowsOf(HexRowCount count) {
  return ViewRowCount(count.value());
}
constexpr LineCount LinesOf(ViewRowCount count) {
  return LineCount(count.value());
}
