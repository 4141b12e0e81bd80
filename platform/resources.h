// Resource records of a program module: string table, menus, accelerator tables,
// dialog templates, bitmaps and raw text resources. The program's resources/
// folder fills one ResourceModule and registers it with DosRegisterResources.
#pragma once

#include <cstddef>

#include "platform/types.h"

// Menu item styles and attributes.
inline constexpr USHORT MIS_TEXT = 0x0001;
inline constexpr USHORT MIS_SUBMENU = 0x0010;
inline constexpr USHORT MIS_SEPARATOR = 0x0004;
inline constexpr USHORT MIA_CHECKED = 0x2000;
inline constexpr USHORT MIA_DISABLED = 0x4000;

// Accelerator flags.
inline constexpr USHORT AF_CHAR = 0x0001;
inline constexpr USHORT AF_VIRTUALKEY = 0x0002;
inline constexpr USHORT AF_SHIFT = 0x0008;
inline constexpr USHORT AF_CONTROL = 0x0010;
inline constexpr USHORT AF_ALT = 0x0020;

struct StringResource {
  USHORT id;
  const char* text;  // code page 850
};

struct MenuItemTemplate {
  USHORT id;
  USHORT style;
  USHORT attribute;
  const char* text;  // "~" before the mnemonic, "\t" before the key label; null for separators
  const MenuItemTemplate* submenu;  // items of a pull-down, or null
  std::size_t submenuCount;
};

struct MenuTemplate {
  USHORT id;
  const MenuItemTemplate* items;
  std::size_t count;
};

struct AcceleratorEntry {
  USHORT flags;  // AF_*
  USHORT key;    // virtual key (VK_*) with AF_VIRTUALKEY, else a character
  USHORT command;
};

struct AcceleratorTable {
  USHORT id;
  const AcceleratorEntry* entries;
  std::size_t count;
};

// Control kinds of dialog templates.
enum class ControlKind { Static, Button, EntryField, ListBox, CheckBox, RadioButton, GroupBox };

struct DialogItemTemplate {
  ControlKind kind;
  USHORT id;
  const char* text;
  SHORT x, y, cx, cy;  // dialog units, y from the bottom of the dialog
  ULONG style;         // kind-specific style bits (SS_*, BS_*, ES_*, LS_*, WS_*)
};

struct DialogTemplate {
  USHORT id;
  const char* title;
  SHORT x, y, cx, cy;  // dialog units
  ULONG style;         // WS_VISIBLE, FS_DLGBORDER, ...
  const DialogItemTemplate* items;
  std::size_t count;
};

// A picture as a table of pixels, or as the bytes of a PNG file (encoded, when
// set, wins); cx and cy are its size either way.
struct BitmapResource {
  USHORT id;
  LONG cx, cy;
  const std::uint32_t* pixels;  // 0x00RRGGBB, rows from the top
  const unsigned char* encoded = nullptr;
  std::size_t encodedSize = 0;
};

struct RawResource {
  USHORT type;
  USHORT id;
  const char* data;
  std::size_t size;
};

struct ResourceModule {
  const StringResource* strings;
  std::size_t stringCount;
  const MenuTemplate* menus;
  std::size_t menuCount;
  const AcceleratorTable* accelerators;
  std::size_t acceleratorCount;
  const DialogTemplate* dialogs;
  std::size_t dialogCount;
  const BitmapResource* bitmaps;
  std::size_t bitmapCount;
  const RawResource* raw;
  std::size_t rawCount;
  const BitmapResource* icon;  // the program icon (id 1) at one or more sizes, or null
  std::size_t iconCount = 0;   // entries at icon; 0 counts as 1
};

// Registers the program's resources; every resource lookup with module NULLHANDLE
// uses them.
void DosRegisterResources(const ResourceModule* module);
const ResourceModule* DosQueryResources();

// Copies string id into buffer (at most bufferSize - 1 bytes and a zero); returns
// the number of bytes copied, 0 when the string does not exist.
LONG WinLoadString(HAB hab, HMODULE module, ULONG id, LONG bufferSize, PSZ buffer);

const MenuTemplate* DosFindMenu(USHORT id);
const AcceleratorTable* DosFindAccelTable(USHORT id);
const DialogTemplate* DosFindDialog(USHORT id);
const BitmapResource* DosFindBitmap(USHORT id);
// Raw resource by type and id (DosGetResource); null when absent.
const RawResource* DosGetResource(HMODULE module, USHORT type, USHORT id);
