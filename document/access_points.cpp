// The table of access points.
#include "document/access_points.h"

#include <algorithm>

// Takes the point just before the first one whose output lies beyond offset: with outputs 5 and
// 10, offset 7 gives 5 and offset 10 gives 10. The caller holds lock_ and uses the pointer only
// under it, since a push_back may move the points.
const AccessPoint* AccessPoints::Find(std::uint64_t offset) const {
  auto after =
      std::upper_bound(points_.begin(), points_.end(), offset,
                       [](std::uint64_t value, const AccessPoint& p) { return value < p.output; });
  return after == points_.begin() ? nullptr : &*(after - 1);
}

AccessPoint AccessPoints::Nearest(std::uint64_t offset) const {
  std::lock_guard<std::mutex> hold(lock_);
  const AccessPoint* point = Find(offset);
  return point ? *point : AccessPoint{};
}

std::uint64_t AccessPoints::NearestOutput(std::uint64_t offset) const {
  std::lock_guard<std::mutex> hold(lock_);
  const AccessPoint* point = Find(offset);
  return point ? point->output : 0;
}

std::uint64_t AccessPoints::NextAfter(std::uint64_t spacing) const {
  std::lock_guard<std::mutex> hold(lock_);
  return (points_.empty() ? 0 : points_.back().output) + spacing;
}

bool AccessPoints::Offer(AccessPoint point, std::uint64_t spacing) {
  std::lock_guard<std::mutex> hold(lock_);
  std::uint64_t last = points_.empty() ? 0 : points_.back().output;
  // Refusing closer points also keeps points_ sorted, which Find's binary search needs. An empty
  // table counts as a last output of 0.
  if (point.output < last + spacing) return false;
  // Counted before the move below, which empties the point's window and state.
  bytes_ += sizeof point + point.window.capacity() + (point.state ? point.state->Bytes() : 0);
  points_.push_back(std::move(point));
  return true;
}

std::size_t AccessPoints::Count() const {
  std::lock_guard<std::mutex> hold(lock_);
  return points_.size();
}

std::size_t AccessPoints::Bytes() const {
  std::lock_guard<std::mutex> hold(lock_);
  return bytes_;
}
