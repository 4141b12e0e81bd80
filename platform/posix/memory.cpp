// Memory segments on the C heap, with least-recently-used discarding of unlocked
// discardable segments under the memory budget.
#include "platform/memory.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

inline constexpr ULONG NO_LINK = 0;

struct Segment {
  BYTE* data = nullptr;  // null while discarded
  ULONG size = 0;
  USHORT flags = 0;
  bool inUse = false;
  ULONG lockCount = 0;
  // Links of the list of discard candidates (present, discardable, unlocked),
  // as selectors; NO_LINK ends the list.
  ULONG older = NO_LINK;
  ULONG newer = NO_LINK;
  bool candidate = false;
};

// The file's bytes stay in the system's file cache anyway, and a discarded block
// comes back in tens of microseconds: a modest budget keeps a large file from
// doubling in memory, and reading reuses the memory of discarded segments
// instead of touching new pages, which costs more than the read itself. Small
// machines keep at most half of their memory.
std::uint64_t DefaultBudget() {
  constexpr std::uint64_t LIMIT = std::uint64_t{32} << 20;
  long pages = sysconf(_SC_PHYS_PAGES);
  long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return LIMIT;
  std::uint64_t half = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) / 2;
  return half < LIMIT ? half : LIMIT;
}

// Every operation holds the one lock: the reader thread allocates while the main
// thread locks, unlocks and re-reads.
struct SegmentTable {
  std::mutex lock;
  std::vector<Segment> segments{1};  // index = selector; entry 0 is never used
  std::vector<SEL> freeSelectors;
  std::uint64_t budget = DefaultBudget();
  std::uint64_t discardableBytes = 0;
  SEL oldest = NO_LINK;
  SEL newest = NO_LINK;

  Segment* Find(SEL sel) {
    if (sel == 0 || sel >= segments.size() || !segments[sel].inUse) return nullptr;
    return &segments[sel];
  }

  void AddCandidate(SEL sel) {
    Segment& s = segments[sel];
    s.candidate = true;
    s.older = newest;
    s.newer = NO_LINK;
    if (newest != NO_LINK) segments[newest].newer = sel;
    newest = sel;
    if (oldest == NO_LINK) oldest = sel;
  }

  void RemoveCandidate(SEL sel) {
    Segment& s = segments[sel];
    if (!s.candidate) return;
    if (s.older != NO_LINK)
      segments[s.older].newer = s.newer;
    else
      oldest = s.newer;
    if (s.newer != NO_LINK)
      segments[s.newer].older = s.older;
    else
      newest = s.older;
    s.candidate = false;
    s.older = s.newer = NO_LINK;
  }

  void Discard(SEL sel) {
    Segment& s = segments[sel];
    RemoveCandidate(sel);
    if (!s.data) return;
    std::free(s.data);
    s.data = nullptr;
    s.lockCount = 0;
    discardableBytes -= s.size;
  }

  void EnforceBudget() {
    while (discardableBytes > budget && oldest != NO_LINK) Discard(oldest);
  }

  // Gives back the table's free end after the selector at its end was freed:
  // a closed large file leaves hundreds of thousands of free entries behind it.
  void TrimEnd() {
    std::size_t before = segments.size();
    while (segments.size() > 1 && !segments.back().inUse) segments.pop_back();
    // Only the last selector was not among the free ones.
    if (before - segments.size() > 1)
      std::erase_if(freeSelectors, [&](SEL free) { return free >= segments.size(); });
    if (segments.capacity() > 2 * segments.size() + 1024) {
      segments.shrink_to_fit();
      freeSelectors.shrink_to_fit();
    }
  }
};

// Never destroyed: what is still held at the end (the clipboard's text) stays
// reachable, and a thread that ends late still finds the table.
SegmentTable& Table() {
  static auto* table = new SegmentTable;
  return *table;
}

// malloc(0) may return null; a segment always has an address while present.
BYTE* AllocateBytes(ULONG size) {
  return static_cast<BYTE*>(std::malloc(size ? size : 1));
}

}  // namespace

BOOL DosAllocSeg(ULONG size, SEL* sel, USHORT flags) {
  if (!sel) return FALSE;
  *sel = 0;
  BYTE* data = AllocateBytes(size);
  if (!data) return FALSE;
  SegmentTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  SEL id;
  if (!t.freeSelectors.empty()) {
    id = t.freeSelectors.back();
    t.freeSelectors.pop_back();
  } else {
    id = static_cast<SEL>(t.segments.size());
    if (id == 0) {  // the selector space is used up
      std::free(data);
      return FALSE;
    }
    t.segments.emplace_back();
  }
  Segment& s = t.segments[id];
  s = Segment{};
  s.data = data;
  s.size = size;
  s.flags = flags;
  s.inUse = true;
  if (flags & SEG_DISCARDABLE) {
    s.lockCount = 1;
    t.discardableBytes += size;
    t.EnforceBudget();
  }
  *sel = id;
  return TRUE;
}

BOOL DosAllocDiscardedSegs(ULONG count, SEL* sels) {
  if (!sels) return FALSE;
  SegmentTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  std::size_t reused = std::min<std::size_t>(count, t.freeSelectors.size());
  // Selectors are 32 bits: the table must not grow past them.
  if (t.segments.size() + (count - reused) > std::size_t{0xFFFFFFFF}) return FALSE;
  // Grown as emplace_back grows it: a reserve of exactly what is needed would
  // copy the whole table again on every call that makes a few.
  std::size_t needed = t.segments.size() + (count - reused);
  if (needed > t.segments.capacity())
    t.segments.reserve(std::max(needed, 2 * t.segments.capacity()));
  for (ULONG k = 0; k < count; ++k) {
    SEL id;
    if (!t.freeSelectors.empty()) {
      id = t.freeSelectors.back();
      t.freeSelectors.pop_back();
    } else {
      id = static_cast<SEL>(t.segments.size());
      t.segments.emplace_back();
    }
    Segment& s = t.segments[id];
    s = Segment{};
    s.flags = SEG_DISCARDABLE;
    s.inUse = true;
    sels[k] = id;
  }
  return TRUE;
}

BOOL DosReallocSeg(ULONG size, SEL sel) {
  SegmentTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  Segment* s = t.Find(sel);
  if (!s) return FALSE;
  bool discardable = s->flags & SEG_DISCARDABLE;
  if (!s->data) {
    BYTE* data = AllocateBytes(size);
    if (!data) return FALSE;
    s->data = data;
    s->size = size;
    s->lockCount = 1;
    t.discardableBytes += size;
    t.EnforceBudget();
    return TRUE;
  }
  BYTE* data = static_cast<BYTE*>(std::realloc(s->data, size ? size : 1));
  if (!data) return FALSE;
  if (discardable) t.discardableBytes = t.discardableBytes - s->size + size;
  s->data = data;
  s->size = size;
  if (discardable) t.EnforceBudget();
  return TRUE;
}

BOOL DosLockSeg(SEL sel) {
  SegmentTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  Segment* s = t.Find(sel);
  if (!s || !s->data) return FALSE;
  if (s->flags & SEG_DISCARDABLE) {
    t.RemoveCandidate(sel);
    ++s->lockCount;
  }
  return TRUE;
}

BOOL DosUnlockSeg(SEL sel) {
  SegmentTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  Segment* s = t.Find(sel);
  if (!s || !s->data) return FALSE;
  if (!(s->flags & SEG_DISCARDABLE)) return TRUE;
  if (s->lockCount == 0) return FALSE;
  if (--s->lockCount == 0) {
    t.AddCandidate(sel);
    t.EnforceBudget();
  }
  return TRUE;
}

BOOL DosFreeSeg(SEL sel) {
  SegmentTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  Segment* s = t.Find(sel);
  if (!s) return FALSE;
  if (s->flags & SEG_DISCARDABLE) {
    t.Discard(sel);
  } else {
    std::free(s->data);
  }
  *s = Segment{};
  if (sel + 1 == t.segments.size())
    t.TrimEnd();
  else
    t.freeSelectors.push_back(sel);
  return TRUE;
}

BOOL DosSizeSeg(SEL sel, ULONG* size) {
  SegmentTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  Segment* s = t.Find(sel);
  if (!s || !size) return FALSE;
  *size = s->size;
  return TRUE;
}

BYTE* MAKEP(SEL sel) {
  SegmentTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  Segment* s = t.Find(sel);
  return s ? s->data : nullptr;
}

BOOL DosDiscardSeg(SEL sel) {
  SegmentTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  Segment* s = t.Find(sel);
  if (!s || !(s->flags & SEG_DISCARDABLE)) return FALSE;
  t.Discard(sel);
  return TRUE;
}

void DosSetMemoryBudget(std::uint64_t bytes) {
  SegmentTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  t.budget = bytes;
  t.EnforceBudget();
}

std::uint64_t DosQueryMemoryBudget() {
  SegmentTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.budget;
}

std::uint64_t DosQueryDiscardableBytes() {
  SegmentTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.discardableBytes;
}
