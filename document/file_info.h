// What the File Statistics dialog shows of the open file: its directory entry and
// the text of its attribute word.
#pragma once

#include "platform/directories.h"
#include "platform/window.h"

struct FileBuffer;

// The directory entry of the open document itself, from the handle it was read
// through: the file shown, even once another file has taken its name or it has
// been deleted. false when there is no document.
bool FindDocumentEntry(const FileBuffer& buffer, FILEFINDBUF* entry);

// The attribute text of a directory entry's attribute word: "Normal " for 0,
// otherwise "Read Only", "Hidden", "Not Archived" and "System", those whose bit is
// set, joined by "+" in that order; empty when none of the four is set (a plain
// directory). Cut to bufferSize - 1 characters. Returns the length written.
int FormatFileAttributes(HAB hab, USHORT attributes, char* buffer, int bufferSize);
