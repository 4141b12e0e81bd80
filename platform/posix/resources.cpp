// Resource lookup: the registered module's strings, menus, accelerator tables,
// dialog templates, bitmaps and raw text resources.
#include "platform/resources.h"

#include <atomic>
#include <cstring>

namespace {

// Registered once on the main thread; worker threads may look strings up too.
std::atomic<const ResourceModule*> registeredModule{nullptr};

// Only the program's own module exists: NULLHANDLE names it, any other module
// handle names nothing.
const ResourceModule* ModuleFor(HMODULE module) {
  return module == NULLHANDLE ? registeredModule.load(std::memory_order_acquire) : nullptr;
}

template <typename Record>
const Record* FindById(const Record* records, std::size_t count, USHORT id) {
  if (!records) return nullptr;
  for (std::size_t i = 0; i < count; ++i)
    if (records[i].id == id) return &records[i];
  return nullptr;
}

}  // namespace

void DosRegisterResources(const ResourceModule* module) {
  registeredModule.store(module, std::memory_order_release);
}

const ResourceModule* DosQueryResources() {
  return registeredModule.load(std::memory_order_acquire);
}

LONG WinLoadString(HAB hab, HMODULE module, ULONG id, LONG bufferSize, PSZ buffer) {
  if (!buffer || bufferSize <= 0) return 0;
  // A failed load leaves an empty text rather than whatever the buffer held, so
  // a caller that ignores the result never shows stale bytes.
  buffer[0] = '\0';
  const ResourceModule* resources = ModuleFor(module);
  if (!resources || id > 0xFFFF) return 0;
  const StringResource* string =
      FindById(resources->strings, resources->stringCount, static_cast<USHORT>(id));
  if (!string || !string->text) return 0;
  std::size_t length = std::strlen(string->text);
  std::size_t room = static_cast<std::size_t>(bufferSize) - 1;
  if (length > room) length = room;
  std::memcpy(buffer, string->text, length);
  buffer[length] = '\0';
  return static_cast<LONG>(length);
}

const MenuTemplate* DosFindMenu(USHORT id) {
  const ResourceModule* resources = ModuleFor(NULLHANDLE);
  return resources ? FindById(resources->menus, resources->menuCount, id) : nullptr;
}

const AcceleratorTable* DosFindAccelTable(USHORT id) {
  const ResourceModule* resources = ModuleFor(NULLHANDLE);
  return resources ? FindById(resources->accelerators, resources->acceleratorCount, id) : nullptr;
}

const DialogTemplate* DosFindDialog(USHORT id) {
  const ResourceModule* resources = ModuleFor(NULLHANDLE);
  return resources ? FindById(resources->dialogs, resources->dialogCount, id) : nullptr;
}

const BitmapResource* DosFindBitmap(USHORT id) {
  const ResourceModule* resources = ModuleFor(NULLHANDLE);
  return resources ? FindById(resources->bitmaps, resources->bitmapCount, id) : nullptr;
}

const RawResource* DosGetResource(HMODULE module, USHORT type, USHORT id) {
  const ResourceModule* resources = ModuleFor(module);
  if (!resources || !resources->raw) return nullptr;
  for (std::size_t i = 0; i < resources->rawCount; ++i)
    if (resources->raw[i].type == type && resources->raw[i].id == id) return &resources->raw[i];
  return nullptr;
}
