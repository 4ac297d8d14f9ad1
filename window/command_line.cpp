/*
 * Checks the arguments in two passes, one before QApplication exists and one after it has removed
 * Qt's own options. An empty result lets the program go on; a value is the exit status main
 * returns.
 */
#include "window/command_line.h"

#include <string_view>

namespace {

constexpr const char* kUsage =
    "Usage: diskbattle [--help | --version]\n"
    "\n"
    "Disk Battle: two sides shoot their eight disks across an 8 x 8 board until one\n"
    "side's line is pushed off it. The game takes no arguments: its options are set\n"
    "in its options panel and kept in tarvik.cfg, and every finished match is\n"
    "appended to history.txt, both in the current directory.\n"
    "\n"
    "  -h, --help     print this help and exit\n"
    "      --version  print the version and exit\n";

}  // namespace

// The first match wins and other arguments are passed over, so "foo --version" prints the version
// and gives 0.
std::optional<int> answerInfoRequest(int argc, const char* const* argv, std::ostream& out) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      out << kUsage;
      return 0;
    }
    if (arg == "--version") {
      out << "diskbattle " << DISKBATTLE_VERSION << "\n";
      return 0;
    }
  }
  return std::nullopt;
}

std::optional<int> rejectArguments(int argc, const char* const* argv, std::ostream& err) {
  if (argc <= 1) return std::nullopt;
  // Only the first argument left over is named, however many there are.
  err << "diskbattle: unexpected argument \"" << argv[1] << "\"; the game takes none (see diskbattle --help)\n";
  return 2;
}
