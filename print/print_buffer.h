// The bytes of a print job on their way to the port: a buffer whose room is
// handed out before it is written, so that laying out costs a store per byte and
// nothing is cleared or copied twice.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

class PrintBuffer {
 public:
  PrintBuffer() = default;
  PrintBuffer(PrintBuffer&& other) noexcept { *this = std::move(other); }
  PrintBuffer& operator=(PrintBuffer&& other) noexcept {
    bytes = std::move(other.bytes);
    length = other.length;
    capacity = other.capacity;
    other.length = other.capacity = 0;
    return *this;
  }

  const char* Data() const { return bytes.get(); }
  std::size_t Size() const { return length; }
  std::string_view Text() const { return {bytes.get(), length}; }

  // Where the next count bytes go; they belong to the buffer once Commit says
  // how many of them were written.
  char* Room(std::size_t count) {
    if (capacity - length < count) Grow(count);
    return bytes.get() + length;
  }
  void Commit(std::size_t count) { length += count; }
  // The room after Room, and the end of what is written, for a writer that
  // keeps its own pointer and hands back where it stopped.
  std::size_t Spare() const { return capacity - length; }
  void SetEnd(char* end) { length = static_cast<std::size_t>(end - bytes.get()); }

  void Append(const char* text, std::size_t count) {
    if (count == 0) return;
    std::memcpy(Room(count), text, count);
    length += count;
  }
  void Append(std::size_t count, char c) {
    if (count == 0) return;
    std::memset(Room(count), c, count);
    length += count;
  }
  void Append(char c) {
    *Room(1) = c;
    ++length;
  }
  // Only the first count bytes stay.
  void Keep(std::size_t count) { length = std::min(length, count); }
  // The first count bytes go.
  void DropFront(std::size_t count) {
    count = std::min(length, count);
    if (count == 0) return;
    std::memmove(bytes.get(), bytes.get() + count, length - count);
    length -= count;
  }
  void Clear() { length = 0; }
  void Reserve(std::size_t count) {
    if (capacity < count) Grow(count - length);
  }

 private:
  void Grow(std::size_t count) {
    std::size_t wanted = std::max(length + count, 2 * capacity);
    std::unique_ptr<char[]> larger(new char[wanted]);
    if (length) std::memcpy(larger.get(), bytes.get(), length);
    bytes = std::move(larger);
    capacity = wanted;
  }

  std::unique_ptr<char[]> bytes;
  std::size_t length = 0;
  std::size_t capacity = 0;
};
