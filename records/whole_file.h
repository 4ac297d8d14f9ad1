// Reading a whole file, for files the program reads in one go.
#pragma once

#include <optional>
#include <string>

// The bytes of the file, or nothing when it cannot be opened or read (missing,
// no permission, a folder of that name).
std::optional<std::string> readWholeFile(const char* path);
