// Basic types, handles and parameter packing shared by every platform service.
#pragma once

#include <cstdint>

using BYTE = std::uint8_t;
using CHAR = char;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using BOOL = int;
using PSZ = char*;
using PCSZ = const char*;
using PVOID = void*;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

// Message parameters and results are pointer-sized so that a 64-bit line count or
// a handle travels in one parameter.
using MPARAM = std::uintptr_t;
using MRESULT = std::uintptr_t;

// Handles are opaque pointers to records of the layer; 0 is no handle. A window
// handle is not the record's address: it names the record's slot and the
// generation of the window in it, so that a handle of a destroyed window never
// reaches the window made after it.
struct WindowHandle;
struct PresentationSpace;
struct PointerRecord;
using HWND = WindowHandle*;
using HPS = PresentationSpace*;
using HPOINTER = PointerRecord*;
using HAB = std::uintptr_t;  // anchor block: nonzero once the thread is initialised
using HMQ = std::uintptr_t;  // message queue
using HMODULE = std::uintptr_t;
using HSWITCH = std::uintptr_t;

inline constexpr HMODULE NULLHANDLE = 0;

// Special window handles, as the window services accept them.
inline HWND const HWND_DESKTOP = reinterpret_cast<HWND>(1);
inline HWND const HWND_OBJECT = reinterpret_cast<HWND>(2);
inline HWND const HWND_TOP = reinterpret_cast<HWND>(3);
inline HWND const HWND_BOTTOM = reinterpret_cast<HWND>(4);

using COLOR = LONG;  // 0x00RRGGBB in RGB mode

struct POINTL {
  LONG x;
  LONG y;
};

// A rectangle in window coordinates: origin at the bottom left, y upward; the
// left and bottom edges are inside, the right and top edges outside.
struct RECTL {
  LONG xLeft;
  LONG yBottom;
  LONG xRight;
  LONG yTop;
};

struct SIZEL {
  LONG cx;
  LONG cy;
};

// Packing of message parameters.
constexpr MPARAM MPFROMLONG(std::int64_t value) {
  return static_cast<MPARAM>(value);
}
constexpr MPARAM MPFROMSHORT(std::uint16_t value) {
  return static_cast<MPARAM>(value);
}
constexpr MPARAM MPFROM2SHORT(std::uint16_t low, std::uint16_t high) {
  return static_cast<MPARAM>(low) | (static_cast<MPARAM>(high) << 16);
}
inline MPARAM MPFROMHWND(HWND hwnd) {
  return reinterpret_cast<MPARAM>(hwnd);
}
inline MPARAM MPFROMP(const void* p) {
  return reinterpret_cast<MPARAM>(p);
}
constexpr USHORT SHORT1FROMMP(MPARAM mp) {
  return static_cast<USHORT>(mp & 0xFFFF);
}
constexpr USHORT SHORT2FROMMP(MPARAM mp) {
  return static_cast<USHORT>((mp >> 16) & 0xFFFF);
}
constexpr std::int64_t LONGFROMMP(MPARAM mp) {
  return static_cast<std::int64_t>(mp);
}
inline HWND HWNDFROMMP(MPARAM mp) {
  return reinterpret_cast<HWND>(mp);
}
inline void* PVOIDFROMMP(MPARAM mp) {
  return reinterpret_cast<void*>(mp);
}
constexpr MRESULT MRFROMLONG(std::int64_t value) {
  return static_cast<MRESULT>(value);
}
constexpr MRESULT MRFROM2SHORT(std::uint16_t low, std::uint16_t high) {
  return MPFROM2SHORT(low, high);
}
constexpr std::int64_t LONGFROMMR(MRESULT mr) {
  return static_cast<std::int64_t>(mr);
}
constexpr USHORT SHORT1FROMMR(MRESULT mr) {
  return static_cast<USHORT>(mr & 0xFFFF);
}
