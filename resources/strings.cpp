// The string table: every message, caption, class name, profile key and button
// text the program shows or uses, in code page 850.
#include <iterator>

#include "resources/tables.h"

// Texts are used exactly as they stand, double spaces and trailing spaces included:
// several are prefixes or suffixes that callers join with other text.
const StringResource PROGRAM_STRINGS[] = {
    {19, "Scanlet"},
    {20, "Options"},
    {21, "Scanlet Help"},
    {22, " (untitled)"},
    {23, "No more to find"},
    {24, "Introducing Scanlet"},
    {25, "Continue"},
    {27, "Pause"},
    {28, "Printer Options"},
    {29, "Suspend"},
    {30, "Resume"},
    {32, "Normal "},
    {33, "Read Only+"},
    {34, "System+"},
    {35, "Hidden+"},
    {36, "Not Archived+"},
    {37, "Print job is active.  Do you want to finish printing?"},
    {40, "Line Numbering"},
    {41, "Tab Spacing"},
    {42, "ASCII display"},
    {43, " (7bit)"},
    {44, "Hex Display"},
    {45, " (on)"},
    {46, " (off)"},
    {100, "Cannot open "},
    {101, "Cannot allocate memory for "},
    {102, "Cannot find "},
    {103, "Cannot access drive "},
    {105, "Tab setting must be between 0 and 30"},
    {107, "Cannot access requested font"},
    {108, "Cannot access directory "},
    {109, "Cannot allocate memory for copy to clipboard"},
    {111, "Another print job is already active"},
    {112, "Selected area exceeds clipboard limit (64K).Copy operation truncated"},
    {113, "Printer error"},
    {114, "Cannot allocate memory for print job"},
    {115, "Cannot allocate enough memory for file.  Read truncated."},
    {116, "Error reading file.  Read truncated."},
    {117, "File is empty ( 0 bytes )"},
};
const std::size_t PROGRAM_STRING_COUNT = std::size(PROGRAM_STRINGS);
