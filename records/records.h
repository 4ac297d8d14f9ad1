// The player's files: reading and replacing a whole file, appending a record.
// The texts they hold are made and read in options/.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Why an operation on a file failed, in the system's words ("Permission
// denied"); nothing when it did its work.
using FileFailure = std::optional<std::string>;

// A whole file as read: its bytes, or nothing when it is missing or cannot be
// read, and then, for a file that is there, why not (no permission, a folder
// of that name).
struct FileText {
  std::optional<std::string> text;
  FileFailure failure;
};
FileText readWholeFile(const char* path);

// Replaces the content of the file at `path` with `text`. A symbolic link is
// written through to its target, and the file keeps its mode and, where the
// process may set it, its owner. The text goes to a temporary file beside the
// target that is renamed over it, so a write that fails midway leaves the old
// content whole; only where no temporary file can be made (a folder that takes
// no new files) is the file written in place.
FileFailure saveWholeFile(const char* path, std::string_view text);

// Appends `text` to the file at `path` whole or not at all, locked against
// another writer in the same folder.
FileFailure appendWhole(const char* path, const std::string& text);

// Keeps `text` in a file of its own beside `path`: `path` with ".bad", or with
// ".bad2", ".bad3", ... when an earlier copy of other content holds that name.
// A copy of the same content is kept as it is. Returns the name of the copy.
std::optional<std::string> keepCopyAside(const char* path, const std::string& text);
