// Memory segments: real memory, with discardable segments kept under a budget so
// that a document larger than memory is held with bounded memory.
#pragma once

#include <cstdint>

#include "platform/types.h"

// A segment selector; 0 is no segment. 32 bits, so millions of segments can exist.
using SEL = ULONG;

inline constexpr USHORT SEG_NONSHARED = 0x0000;
inline constexpr USHORT SEG_GIVEABLE = 0x0001;
inline constexpr USHORT SEG_GETTABLE = 0x0002;
// The layer may drop the content of the segment while it is unlocked.
inline constexpr USHORT SEG_DISCARDABLE = 0x0004;

// Allocates size bytes (content undefined). A discardable segment starts locked
// once. Returns FALSE when there is no memory.
BOOL DosAllocSeg(ULONG size, SEL* sel, USHORT flags);

// Changes the size of a present segment, keeping the leading bytes. A discarded
// segment gets fresh memory under the same selector, locked once, content
// undefined: the caller fills it again. FALSE when there is no memory (the
// segment is then unchanged) or sel is not a segment.
BOOL DosReallocSeg(ULONG size, SEL sel);

// Locks are counted. Locking fails (FALSE) when the segment was discarded: only
// DosReallocSeg brings it back. Locking a non-discardable segment always works.
BOOL DosLockSeg(SEL sel);
// Unlocking the last lock of a discardable segment makes it a candidate for
// discarding, as the most recently used one.
BOOL DosUnlockSeg(SEL sel);

BOOL DosFreeSeg(SEL sel);

// Makes count discardable segments that start out discarded, as if each had been
// allocated and discarded at once, but with no memory taken: DosReallocSeg brings
// one in when it is first needed. For a table of blocks known before they are
// read. FALSE, with none made, when the selectors run out.
BOOL DosAllocDiscardedSegs(ULONG count, SEL* sels);

// The size given at the last allocation or reallocation, also while discarded.
BOOL DosSizeSeg(SEL sel, ULONG* size);

// Address of the segment's bytes; null when it is discarded or not a segment.
// The address stays valid while the segment is locked (or not discardable).
BYTE* MAKEP(SEL sel);

// Drops the content of a discardable segment now, locked or not, as if the
// layer had discarded it: used when the content is known to be wrong (a failed
// re-read), so that nobody can take the stale bytes for the real ones.
BOOL DosDiscardSeg(SEL sel);

// The budget for present discardable bytes. When they exceed it, unlocked
// discardable segments are discarded, least recently used first. Default: 32 MiB,
// or half of the physical memory where that is less.
void DosSetMemoryBudget(std::uint64_t bytes);
std::uint64_t DosQueryMemoryBudget();
// Bytes of discardable segments that are present now.
std::uint64_t DosQueryDiscardableBytes();
