// The open document in memory: a table of blocks of at most 65535 bytes, each in a
// discardable segment with a line table, and the line and row accessors.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>

#include "document/line_split.h"
#include "platform/directories.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/positions.h"
#include "platform/threads.h"
#include "platform/types.h"
#include "platform/window.h"

inline constexpr ULONG DATA_SEGMENT_SIZE = 65536;  // one more than a full chunk
inline constexpr int LINE_TEXT_BUFFER_SIZE = 256;
// Room for a full path of the host in the program's form ("C:" in front).
inline constexpr int DOCUMENT_NAME_SIZE = CCHMAXPATH + 2;

// One block. The line table holds lineCount 16-bit offsets of the lines' first
// bytes within the data segment, in line order. Written only by the thread that
// builds the block, before it is published; never changed afterwards, except by
// the main thread, which gives a block the reader did not keep its segments
// (0 until then) when it is first shown, and re-reads discarded segments under
// the same selectors.
struct BlockDescriptor {
  Line firstLine;
  FileOffset fileOffset;
  // The file's own lines (as LF, CR LF and a lone CR end them) begun in this
  // block and in those before it: the block before holds the count begun before
  // this one. A line begins at every piece that does not continue the piece
  // before it.
  LineCount fileLinesThrough;
  SEL dataSegment;
  SEL lineTable;
  // A block holds at most CHUNK_SIZE bytes, so its counts fit in 16 bits and
  // its lines in 8: a terabyte's table stays within memory.
  USHORT lineCount;
  USHORT byteCount;  // CHUNK_SIZE marks a full chunk before its unfinished last line is cut off
  BYTE longestLength;  // of the block's lines, terminators included
  bool endsInLine;     // the last piece is cut from a line that the next block goes on with
};
static_assert(sizeof(BlockDescriptor) <= 40, "every block of the file has one");

// The block table grows a page at a time; pages never move, so the main thread
// may read published entries while the reader appends new ones.
inline constexpr std::size_t BLOCK_PAGE_SIZE = 4096;
inline constexpr std::size_t BLOCK_PAGE_COUNT = 65536;

struct LongestLine {
  std::atomic<USHORT> length{0};
  char text[LINE_TEXT_BUFFER_SIZE] = "";  // guarded by longestLineLock
};

// Seam for tests: how SelectBlock posts its failures. Defaults to WinPostMsg.
using PostMessageFunction = BOOL (*)(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

inline constexpr std::size_t NO_BLOCK = static_cast<std::size_t>(-1);

// The current block's addresses, so that an access inside it takes no lock.
// Main thread only; valid while `block` is the current block (its segments
// stay locked, so they neither move nor go away).
struct CurrentAccess {
  std::size_t block = NO_BLOCK;
  const BYTE* data = nullptr;
  const USHORT* lineStarts = nullptr;
};

// A piece continues a line when the piece before it was cut at the length
// limit; in a block, at most one piece in MAX_LINE_LENGTH - 3 bytes does.
inline constexpr std::size_t MAX_CONTINUED_PIECES = CHUNK_SIZE / (MAX_LINE_LENGTH - 3) + 2;

// The pieces of one block that continue a line, in order, for the file-line
// numbers of its pieces. Main thread only; made from the block's bytes when
// first asked for.
struct ContinuedPieces {
  std::size_t block = NO_BLOCK;
  ULONG count = 0;
  USHORT pieces[MAX_CONTINUED_PIECES];
};

// The reader thread writes the entry it builds and publishes it through the
// counters; the main thread reads the counters without a lock and uses only the
// entries below availableBlocks. Invariants: blocks follow each other without gap
// or overlap from offset 0 and line 0; no line crosses a block boundary; while a
// document is loaded, exactly the current block's segments are locked.
struct FileBuffer {
  char documentName[DOCUMENT_NAME_SIZE] = "";  // empty when no file is open
  // The host path the document was opened by: whoever opens the file again
  // uses it, since documentName may not convert back to the same file.
  char hostPath[CCHMAXPATH] = "";
  HFILE fileHandle = 0;  // the main thread's own, for re-reads
  // Set by the opener when the bytes are a compressed file's content, which
  // fileHandle reads.
  bool decoded = false;
  HWND notifyWindow = nullptr;  // receives UM_READNOMEMORY and UM_READERROR; null posts nothing
  std::atomic<FileOffset> fileSize{};
  BlockDescriptor** blockTable = nullptr;  // BLOCK_PAGE_COUNT pages; null when no file is open
  std::atomic<std::size_t> plannedBlocks{0};
  std::atomic<std::size_t> availableBlocks{0};
  std::atomic<std::size_t> currentBlock{0};
  std::atomic<LineCount> totalLines{};
  std::atomic<LineCount> linesAvailable{};
  std::atomic<LineCount> fileLinesAvailable{};  // the file's lines begun in the available blocks
  std::atomic<FileOffset> bytesAvailable{};  // the end of the available blocks
  LongestLine longestLine;
  mutable std::mutex longestLineLock;
  PostMessageFunction filePostMessage = WinPostMsg;
  // Set by the first failure reported for the document, cleared with the document.
  std::atomic<bool> failureReported{false};
  // Cleared whenever blocks are published and when reading ends: a search that
  // has reached the end of what is read sets it and waits.
  RamSemaphore blocksPublished;
  CurrentAccess current;
  ContinuedPieces continued;
};

// Posts UM_READNOMEMORY or UM_READERROR to notifyWindow, once per document: a
// file that fails under the viewer fails for every line shown, and the user
// needs to hear it once. Any thread.
void ReportReadFailure(FileBuffer& buffer, ULONG msg);

// ---- Lifecycle (the opener and the reader) ---------------------------------

// Sets up an empty buffer for a file of fileSize bytes: plannedBlocks is the size
// in chunks rounded up, no block is available, longestLine is cleared. Frees any
// previous content first. The name and the handles are the opener's to set.
// FALSE when there is no memory for the table.
BOOL ResetFileBuffer(FileBuffer& buffer, FileOffset fileSize);

// Frees every segment and the table, closes fileHandle, empties documentName and
// clears longestLine. No reader may run.
void FreeFileBuffer(FileBuffer& buffer);

// Results of BuildBlock.
enum class BuildResult {
  BLOCK,     // a block was built; more may follow
  LAST,      // a block was built; the file ends with it
  END,       // nothing left to read; no block was added
  NOMEMORY,  // no block was added
  READERROR  // no block was added
};

// A chunk of the file read into a segment of its own and then split into
// lines: the first steps of building a block, which the opener takes for the
// first block while the reader reads it.
struct Chunk {
  BuildResult result;  // BuildResult::BLOCK or BuildResult::LAST when bytes were read, else why not
  SEL data;  // locked, or made discarded; 0 when nothing was read or the chunk was handed on
  FileOffset offset;
  ULONG byteCount;  // the block's part: cut back to the last complete line
  SEL lineTable;    // locked, or made discarded; 0 until split
  ULONG lineCount;
  ULONG longestLength;  // the first of the chunk's longest lines
  ULONG longestStart;
  const BYTE* held;  // the bytes while they are elsewhere than in data; null: in data
  // The line starts while held is set; null for a block measured without them,
  // whose pieces are all shorter than a cut one.
  const USHORT* heldStarts;
};

// Reads the chunk at offset. Touches nothing of the buffer, so any thread may
// call it.
Chunk ReadChunk(HFILE file, FileOffset offset);

// Splits a chunk that was read into lines, once; frees it when there is no
// memory for its line table. Any thread. Returns the chunk's result.
BuildResult SplitChunk(Chunk* chunk);

// Frees a chunk that will not be built.
void DropChunk(Chunk* chunk);

// Where the block after the first `index` blocks starts in the file.
FileOffset NextBlockOffset(const FileBuffer& buffer, std::size_t index);
// The file lines begun in the first `index` blocks.
LineCount FileLinesBefore(const FileBuffer& buffer, std::size_t index);

// Entry `index` (not yet published), its page of the table made where missing;
// null when the table has no room or there is no memory. Only the thread that
// builds the blocks calls it.
BlockDescriptor* MakeBlockEntry(FileBuffer& buffer, std::size_t index);

// Builds entry `index` (which must be availableBlocks, the first not yet
// published) from the chunk read at NextBlockOffset(index), splitting it first
// when that was not done yet. The entry takes over the chunk's segments; on
// failure the chunk is freed. The first block stays locked (it becomes the
// current block when published); every later block is left unlocked, so that
// it may be discarded. Returns the chunk's result, or BuildResult::NOMEMORY.
BuildResult BuildBlock(FileBuffer& buffer, std::size_t index, Chunk* chunk);

// Both halves at once, through the reader's own handle.
BuildResult BuildBlock(FileBuffer& buffer, HFILE file, std::size_t index);

// Publishes the first `blocks` entries holding `lines` lines. With the first
// block, also makes it current and sets the estimate of totalLines.
void PublishBlock(FileBuffer& buffer, std::size_t blocks, LineCount lines);

// Builds entry *blocks from the chunk and publishes it inside the critical
// section; on BuildResult::BLOCK and BuildResult::LAST *blocks and *lines have grown by the new
// block. Returns BuildBlock's result.
BuildResult AddBlock(FileBuffer& buffer, Chunk* chunk, std::size_t* blocks, LineCount* lines);

// Bytes of the file that the reader holds in a buffer of its own: up to
// CHUNK_SIZE of them from a block's start; fewer only where the file ends.
struct HeldBytes {
  const BYTE* bytes;
  ULONG size;
  FileOffset offset;
  // Whether the block's bytes and line table are copied into segments;
  // otherwise its segments start out discarded, read again when it is shown.
  bool keep;
};

// Cuts a block from the held bytes, splits it and adds it as AddBlock does;
// *used receives the bytes the block took.
BuildResult AddHeldBlock(FileBuffer& buffer, const HeldBytes& held, std::size_t* blocks,
                         LineCount* lines, ULONG* used);
// The file grew past the last block, whose lines may go on in the new bytes: the
// chunks read again from its start (one, or two where the first was cut before
// the old end) take its place and publish what they hold. The chunks are split
// and hold locked segments, which the entries take over. Main thread, while the
// thread that builds the blocks waits for it.
void ReplaceLastBlock(FileBuffer& buffer, Chunk* chunks, int count);

// The end of reading: the counters become final and fileSize the end of the
// bytes held in memory.
void FinishFileBuffer(FileBuffer& buffer, std::size_t blocks, LineCount lines);

// ---- Access (main thread) ---------------------------------------------------

// Entry i of the table (i below the entries built); null when it does not exist.
// Inline: every line and row lookup passes through it.
inline BlockDescriptor* BlockEntry(const FileBuffer& buffer, std::size_t index) {
  BlockDescriptor** table = buffer.blockTable;
  if (!table || index / BLOCK_PAGE_SIZE >= BLOCK_PAGE_COUNT) return nullptr;
  BlockDescriptor* page = table[index / BLOCK_PAGE_SIZE];
  return page ? &page[index % BLOCK_PAGE_SIZE] : nullptr;
}

// Splits the block's present data into lines, fills its line table (room for
// one entry per byte) and returns the line count; may cut byteCount back (see
// BlockDescriptor). Keeps longestLine.
ULONG SplitLines(FileBuffer& buffer, BlockDescriptor* block);

// Makes block i (limited to the last available block) current, re-reading a
// discarded segment from the file. 1 on success; 0 on failure, which posts
// UM_READNOMEMORY or UM_READERROR and leaves the old current block current.
int SelectBlock(FileBuffer& buffer, std::size_t index);

// Whether the first block reads as UTF-8 text (LooksLikeUtf8Text); false when it
// cannot be read.
bool FirstBlockIsUtf8(FileBuffer& buffer);

// The available block that holds line n (the last one when none does).
std::size_t BlockOfLine(const FileBuffer& buffer, Line n);

// File offset of line n's first byte. When its block cannot be made current: the
// block's fileOffset. A negative n gives 0; n at or beyond linesAvailable gives
// the end of the available bytes.
FileOffset LineOffset(FileBuffer& buffer, Line n);

// The line that holds the byte at offset; an offset beyond the available lines
// gives the last available line. When the block cannot be made current: the
// block's firstLine. 0 when no document is open.
Line LineAtOffset(FileBuffer& buffer, FileOffset offset);

// The display text of line n into a buffer of LINE_TEXT_BUFFER_SIZE bytes;
// returns its length (0 for no line or a failure, with an empty text).
int GetLineText(FileBuffer& buffer, Line n, char* text);

// The end of the bytes in memory: fileSize once they are all in.
FileOffset AvailableBytes(const FileBuffer& buffer);

// The dump rows that can be shown: those whose 16 bytes are all in memory, and
// the file's last, partial row once the bytes up to the end are in. A row that
// runs past the bytes read while the file goes on is not shown with made-up
// bytes: it waits for the next block.
HexRowCount AvailableHexRows(const FileBuffer& buffer);

// The dump row r into a buffer of HEX_ROW_BUFFER_SIZE bytes; returns its length
// (60 below 4 GiB, 0 with an empty text when the row is not available).
int GetHexRow(FileBuffer& buffer, HexRow row, char* text);

// Copies longestLine's text (zero-terminated) into a buffer of
// LINE_TEXT_BUFFER_SIZE bytes and returns its length; safe while the reader runs.
int QueryLongestLine(const FileBuffer& buffer, char* text);
