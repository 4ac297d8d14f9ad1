// Name cleaning for the history file's separators.
#pragma once

#include <string>

// Drops outer spaces and every "/", ":" and "|".
std::string cleanName(std::string text);
