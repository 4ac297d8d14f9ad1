// Writing a whole file that the player may have set up by hand.
#pragma once

#include <string_view>

// Replaces the content of the file at `path` with `text`. A symbolic link is
// written through to its target, and the file keeps its mode and, where the
// process may set it, its owner. The text goes to a temporary file beside the
// target that is renamed over it, so a write that fails midway leaves the old
// content whole; only where no temporary file can be made (a folder that takes
// no new files) is the file written in place. A failure is not reported.
void saveWholeFile(const char* path, std::string_view text);
