// The table of access points.
#include "document/access_points.h"

#include <algorithm>

AccessPoint AccessPoints::Nearest(std::uint64_t offset) const {
  std::lock_guard<std::mutex> hold(lock_);
  auto after =
      std::upper_bound(points_.begin(), points_.end(), offset,
                       [](std::uint64_t value, const AccessPoint& p) { return value < p.output; });
  return after == points_.begin() ? AccessPoint{} : *(after - 1);
}

std::uint64_t AccessPoints::NextAfter(std::uint64_t spacing) const {
  std::lock_guard<std::mutex> hold(lock_);
  return (points_.empty() ? 0 : points_.back().output) + spacing;
}

bool AccessPoints::Offer(AccessPoint point, std::uint64_t spacing) {
  std::lock_guard<std::mutex> hold(lock_);
  std::uint64_t last = points_.empty() ? 0 : points_.back().output;
  if (point.output < last + spacing) return false;
  bytes_ += sizeof point + point.window.capacity();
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
