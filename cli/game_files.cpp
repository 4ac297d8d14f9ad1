/*
 * Keeps each game in a file of its own inside one folder and reads them back as names, lines and
 * ages. The constructor proves the folder can be written before any game depends on it. Each
 * change goes to a temporary file first and is then renamed over the game's file, so a reader
 * finds the old line or the new one. Failures while keeping or forgetting a game return false and
 * leave their reason in fault_, which later successes do not clear.
 */
#include "cli/game_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>

#include "positions/position_json.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSharedFile = "games";

// A file that cannot be opened gives an empty text, the same as an empty file.
std::string readWhole(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Zero when the time cannot be read, or when it lies ahead of the clock, so an age is never
// negative.
std::int64_t ageMs(const fs::path& file) {
  std::error_code ec;
  const fs::file_time_type written = fs::last_write_time(file, ec);
  if (ec) return 0;
  const auto age = std::chrono::duration_cast<std::chrono::milliseconds>(fs::file_time_type::clock::now() - written);
  return std::max<std::int64_t>(age.count(), 0);
}

// Writes `text` whole to `file`, created or truncated; the reason when it could not.
std::string writeWhole(const fs::path& file, const std::string& text) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return std::strerror(errno);
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // A signal before any byte was written is no failure. A short write only advances `done`, and
    // the loop sends the rest.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The reason is taken before close, which may change errno.
      const std::string why = n < 0 ? std::strerror(errno) : "nothing written";
      ::close(fd);
      return why;
    }
    done += static_cast<std::size_t>(n);
  }
  // Some file systems report a failed write only at close.
  if (::close(fd) != 0) return std::strerror(errno);
  return "";
}

}  // namespace

GameFiles::GameFiles(fs::path folder) : folder_(std::move(folder)) {
  std::error_code ec;
  fs::create_directories(folder_, ec);
  if (ec) throw InputError("--state-dir " + folder_.string() + ": cannot make the folder: " + ec.message());
  // A folder that takes no file would lose every game at the first change: say so before serving any.
  const fs::path probe = folder_ / ".probe.tmp";
  std::string why = writeWhole(probe, "probe\n");
  if (why.empty()) {
    // Tries the same two steps as keep(): a write, then a rename within the folder.
    fs::rename(probe, folder_ / ".probe", ec);
    if (ec) why = ec.message();
    fs::remove(folder_ / ".probe", ec);
  }
  fs::remove(probe, ec);
  if (!why.empty()) throw InputError("--state-dir " + folder_.string() + ": cannot write there: " + why);
}

std::vector<net::StoredGame> GameFiles::load() {
  std::vector<net::StoredGame> games;
  std::error_code ec;
  // A folder that cannot be listed yields no entries here. The extension test passes over a .tmp
  // file left by an interrupted keep().
  for (const fs::directory_entry& entry : fs::directory_iterator(folder_, ec)) {
    const fs::path& file = entry.path();
    if (!entry.is_regular_file() || file.extension() != ".game") continue;
    std::string line = readWhole(file);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    games.push_back({file.stem().string(), line, ageMs(file)});
  }
  const fs::path shared = folder_ / kSharedFile;
  if (fs::is_regular_file(shared, ec)) {
    const std::string text = readWhole(shared);
    const std::int64_t age = ageMs(shared);
    int number = 0;
    for (std::size_t start = 0; start < text.size();) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      ++number;
      games.push_back(
          {std::string(kSharedFile) + ", line " + std::to_string(number), text.substr(start, end - start), age});
      start = end + 1;
    }
  }
  return games;
}

bool GameFiles::keep(const std::string& code, const std::string& line) {
  const fs::path temporary = folder_ / (code + ".tmp");
  if (const std::string why = writeWhole(temporary, line + "\n"); !why.empty()) {
    fault_ = "cannot write " + temporary.string() + ": " + why;
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return false;
  }
  std::error_code ec;
  // Until this succeeds, the game's earlier file is untouched.
  fs::rename(temporary, folder_ / (code + ".game"), ec);
  if (ec) {
    fault_ = "cannot rename " + temporary.string() + ": " + ec.message();
    return false;
  }
  return true;
}

bool GameFiles::forget(const std::string& code) {
  std::error_code ec;
  // A file that is already gone is no error, so forgetting twice succeeds.
  fs::remove(folder_ / (code + ".game"), ec);
  if (ec) {
    fault_ = "cannot remove " + (folder_ / (code + ".game")).string() + ": " + ec.message();
    return false;
  }
  return true;
}

void GameFiles::setAside(const net::StoredGame& game, const std::string& reason) {
  const fs::path aside = folder_ / "refused";
  std::error_code ec;
  fs::create_directories(aside, ec);
  // A name never used before there, so nothing set aside is written over.
  std::string name = game.name;
  for (char& c : name) {
    if (c == ' ' || c == ',' || c == '/') c = '-';
  }
  fs::path kept = aside / (name + ".game");
  for (int k = 2; fs::exists(kept, ec); ++k) kept = aside / (name + "-" + std::to_string(k) + ".game");
  const fs::path file = folder_ / (game.name + ".game");
  // A game of its own file is moved there whole; a line of the shared file is copied.
  const bool own = game.name.find_first_of(" ,/") == std::string::npos && fs::is_regular_file(file, ec);
  if (own) fs::rename(file, kept, ec);
  // Also the way out when the move fails: the line as loaded is written instead.
  if (!own || ec) writeWhole(kept, game.line + "\n");
  fs::path why = kept;
  why.replace_extension(".why");
  writeWhole(why, reason + "\n");
}

void GameFiles::retireSharedFile() {
  std::error_code ec;
  // load() looks for neither this name nor its extension, so these games are not read twice.
  if (fs::is_regular_file(folder_ / kSharedFile, ec)) fs::rename(folder_ / kSharedFile, folder_ / "games.read", ec);
}
