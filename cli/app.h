// The command line of diskbattle-cli: its sub-commands, their options and their errors.
#pragma once

#include <ostream>

// Runs one command. Results go to `out` only when the command succeeds; bad
// input gives one line on `err` and status 2, help goes to `out` with status 0.
int runCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
