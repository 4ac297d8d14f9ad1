// The player's files: reading and replacing a whole file, appending a record.
// The texts they hold are made and read in options/.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The bytes of the file, or nothing when it cannot be opened or read (missing,
// no permission, a folder of that name).
std::optional<std::string> readWholeFile(const char* path);

// Replaces the content of the file at `path` with `text`. A symbolic link is
// written through to its target, and the file keeps its mode and, where the
// process may set it, its owner. The text goes to a temporary file beside the
// target that is renamed over it, so a write that fails midway leaves the old
// content whole; only where no temporary file can be made (a folder that takes
// no new files) is the file written in place. A failure is not reported.
void saveWholeFile(const char* path, std::string_view text);

// Appends `text` to the file at `path` whole or not at all, locked against
// another writer in the same folder. A failure is not reported.
void appendWhole(const char* path, const std::string& text);
