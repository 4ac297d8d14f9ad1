// The game's command line: it takes no arguments but --help and --version.
#pragma once

#include <optional>
#include <ostream>

// Answers --help or --version, which need no display, and returns the exit status;
// returns nothing when the game should start.
std::optional<int> answerInfoRequest(int argc, const char* const* argv, std::ostream& out);

// Any argument but the window toolkit's own options (-platform NAME, -display
// NAME, ...) is an error, reported on `err`, with the exit status returned.
// It is checked before the toolkit starts, which needs a display.
std::optional<int> rejectArguments(int argc, const char* const* argv, std::ostream& err);
