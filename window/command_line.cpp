/*
 * Two scans over the same arguments, each giving an exit status to stop with or nothing to go on.
 * The first looks for an information request and writes to the stream it is handed; the second
 * stops at the first argument that is not a toolkit option. Neither changes argv, so the toolkit
 * can still read its options from it afterwards.
 */
#include "window/command_line.h"

#include <algorithm>
#include <array>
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

// The options Qt takes for itself (with one dash or two), those that take the next argument as their value first.
constexpr std::array<std::string_view, 16> kToolkitOptionsWithValue{
    "platform",    "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "display", "geometry",
    "style",       "stylesheet",         "name",          "title",   "visual",
    "ncols"};
constexpr std::array<std::string_view, 7> kToolkitFlags{"reverse", "widgetcount", "testability", "nograb",
                                                        "dograb",  "sync",        "cmap"};

}  // namespace

// The first match wins: "--version --help" prints only the version.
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
  for (int i = 1; i < argc; ++i) {
    std::string_view option = argv[i];
    // Drops one dash of two, so "--style" and "-style" compare alike; "---style" keeps one too
    // many and is refused.
    if (option.starts_with("--")) option.remove_prefix(1);
    if (option.starts_with("-")) {
      option.remove_prefix(1);
      const std::size_t equals = option.find('=');
      const bool inlineValue = equals != std::string_view::npos;
      // Without "=" the position is npos and substr keeps the whole name; "-style=fusion" becomes
      // "style".
      option = option.substr(0, equals);
      auto is = [option](std::string_view known) { return known == option; };
      if (std::ranges::any_of(kToolkitFlags, is)) continue;
      if (std::ranges::any_of(kToolkitOptionsWithValue, is)) {
        // In "-style fusion" the value is skipped here, or the next round would refuse it. As the
        // last argument the option simply ends the loop.
        if (!inlineValue) ++i;
        continue;
      }
    }
    // Quotes argv[i], since `option` may have lost its dashes and value by now.
    err << "diskbattle: unexpected argument \"" << argv[i] << "\"; the game takes none (see diskbattle --help)\n";
    return 2;
  }
  return std::nullopt;
}
