// The string table: every message, caption, class name, profile key and button
// text the program shows or uses, in code page 850.
#include <iterator>

#include "resources/ids.h"
#include "resources/tables.h"

// Texts are used exactly as they stand, double spaces and trailing spaces included:
// several are prefixes or suffixes that callers join with other text.
const StringResource PROGRAM_STRINGS[] = {
    {IDS_PROGRAMTITLE, "Scanlet"},
    {IDS_OPTIONSKEY, "Options"},
    {IDS_HELPTITLE, "Scanlet Help"},
    {IDS_UNTITLED, " (untitled)"},
    {IDS_NOMORE, "No more to find"},
    {IDS_LOGOTITLE, "Introducing Scanlet"},
    {IDS_CONTINUE, "Continue"},
    {IDS_PAUSE, "Pause"},
    {IDS_PRINTEROPTIONSKEY, "Printer Options"},
    {IDS_SUSPEND, "Suspend"},
    {IDS_RESUME, "Resume"},
    {IDS_NORMAL, "Normal "},
    {IDS_READONLY, "Read Only+"},
    {IDS_SYSTEM, "System+"},
    {IDS_HIDDEN, "Hidden+"},
    {IDS_NOTARCHIVED, "Not Archived+"},
    {IDS_PRINTACTIVE, "Print job is active.  Do you want to finish printing?"},
    {IDS_LINENUMBERING, "Line Numbering"},
    {IDS_TABSPACING, "Tab Spacing"},
    {IDS_ASCIIDISPLAY, "ASCII display"},
    {IDS_7BIT, " (7bit)"},
    {IDS_HEXDISPLAY, "Hex Display"},
    {IDS_ON, " (on)"},
    {IDS_OFF, " (off)"},
    {IDS_STATUS_LINE, "Line "},
    {IDS_STATUS_PIECE, " (piece "},
    {IDS_STATUS_OF, " of "},
    {IDS_STATUS_READING, " reading..."},
    {IDS_STATUS_OFFSET, "Offset "},
    {IDS_STATUS_TAB, "Tab "},
    {IDS_STATUS_ASCII, "ASCII"},
    {IDS_STATUS_HEX, "Hex"},
    {IDS_STATUS_7BIT, " 7-bit"},
    {IDS_CANNOTOPEN, "Cannot open "},
    {IDS_NOMEMORYFOR, "Cannot allocate memory for "},
    {IDS_CANNOTFIND, "Cannot find "},
    {IDS_CANNOTACCESSDRIVE, "Cannot access drive "},
    {IDS_TABRANGE, "Tab setting must be between 0 and 30"},
    {IDS_FONTNOTFOUND, "Cannot access requested font"},
    {IDS_CANNOTACCESSDIRECTORY, "Cannot access directory "},
    {IDS_NOCLIPBOARDMEMORY, "Cannot allocate memory for copy to clipboard"},
    {IDS_PRINTALREADYACTIVE, "Another print job is already active"},
    {IDS_CLIPBOARDLIMIT, "Selected area exceeds clipboard limit (64K).Copy operation truncated"},
    {IDS_PRINTERERROR, "Printer error"},
    {IDS_NOPRINTMEMORY, "Cannot allocate memory for print job"},
    {IDS_READNOMEMORY, "Cannot allocate enough memory for file.  Read truncated."},
    {IDS_READERROR, "Error reading file.  Read truncated."},
    {IDS_FILEEMPTY, "File is empty ( 0 bytes )"},
    {IDS_CANNOTSAVEOPTIONS, "Cannot save the options in "},
    {IDS_SEARCHINGFOR, "Searching for "},
    {IDS_SEARCHCANCELLED, "Search cancelled: the hit and the view are as they were"},
};
// Counts the rows, not the highest id, and follows the table when a row is added or removed. It
// has to stand in this file, after the array: tables.h declares PROGRAM_STRINGS without a bound,
// so other files cannot apply std::size to it. That header must stay included here, because its
// extern declaration gives this const external linkage; without it the name would be local to this
// file and resources.cpp would not link. The value is a compile-time constant, so ProgramResources
// can read it even while other files are still being statically initialised.
const std::size_t PROGRAM_STRING_COUNT = std::size(PROGRAM_STRINGS);
