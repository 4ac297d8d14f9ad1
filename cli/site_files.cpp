/*
 * Turns a request for a static file into a complete answer: status, headers and body. A target is
 * cut and decoded into a path, rebuilt part by part under the folder and resolved through symbolic
 * links, and it counts only if it ends at a regular file inside the folder. The answer then picks
 * a compressed twin or the file itself, tags it, and either confirms the client's copy or reads
 * the bytes. The object keeps just the folder's canonical path, set on construction, so requests
 * share no changing state.
 */
#include "cli/site_files.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;

// Same origin for everything but sockets: the join dialog may name any game server.
const char* const kSitePolicy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; connect-src 'self' ws: wss:; "
    "img-src 'self' data: blob:; object-src 'none'; base-uri 'none'; frame-ancestors 'none'";

std::optional<std::string> SiteAnswer::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (key == name) return value;
  }
  return std::nullopt;
}

namespace {

// Compares whole path components, not characters: /site is a start of /site/a.js but not of
// /site2/a.js. Both paths must be canonical, or a ".." or a link could mislead it.
bool startsWithin(const fs::path& path, const fs::path& folder) {
  const auto [end, rest] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return end == folder.end();
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The path of a target, its query left off and its %XX decoded; nothing when it is malformed.
std::optional<std::string> decodedPath(std::string_view target) {
  // The query goes before the decoding, so an encoded %3F stays part of the file name.
  target = target.substr(0, target.find_first_of("?#"));
  if (target.empty() || target.front() != '/') return std::nullopt;
  std::string path;
  for (std::size_t i = 0; i < target.size(); ++i) {
    char c = target[i];
    if (c == '%') {
      // Both digits must lie within the target: in "/%4" i is 1 and i + 2 equals the size, 3, so
      // it is refused. "%41" gives 4 * 16 + 1 = 65, an 'A'.
      const int high = i + 2 < target.size() ? hexDigit(target[i + 1]) : -1;
      const int low = high >= 0 ? hexDigit(target[i + 2]) : -1;
      if (low < 0) return std::nullopt;
      c = static_cast<char>(high * 16 + low);
      i += 2;
    }
    if (c == '\0' || c == '\\') return std::nullopt;
    path += c;
  }
  return path;
}

bool accepts(std::string_view acceptEncoding, std::string_view coding) {
  // A coding named with q=0 is refused; any other mention accepts it.
  std::size_t start = 0;
  // For "gzip;q=0, br", gzip stops at the first item and is refused by its weight 0, while br
  // skips that item and is accepted by the second, which has no weight. The last item sets start
  // to size + 1, which ends the loop.
  while (start <= acceptEncoding.size()) {
    std::size_t end = acceptEncoding.find(',', start);
    if (end == std::string_view::npos) end = acceptEncoding.size();
    std::string_view item = acceptEncoding.substr(start, end - start);
    start = end + 1;
    const std::size_t semicolon = item.find(';');
    std::string_view name = item.substr(0, semicolon);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (name != coding) continue;
    if (semicolon == std::string_view::npos) return true;
    std::string q(item.substr(semicolon + 1));
    q.erase(std::remove(q.begin(), q.end(), ' '), q.end());
    return q.rfind("q=", 0) != 0 || std::strtod(q.c_str() + 2, nullptr) > 0;
  }
  return false;
}

// The size and the time of the last change in hexadecimal, inside the quotes that HTTP requires: a
// file of 255 bytes has a tag beginning with ff.
std::string etagOf(const fs::path& file) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  const auto changed = fs::last_write_time(file, ec).time_since_epoch().count();
  std::ostringstream tag;
  tag << '"' << std::hex << size << '-' << changed << '"';
  return tag.str();
}

// A plain search also finds the tag in a list or behind a weak tag's W/, and the quotes inside
// etag keep it from matching part of a longer tag.
bool matches(std::string_view ifNoneMatch, const std::string& etag) {
  return ifNoneMatch == "*" || ifNoneMatch.find(etag) != std::string_view::npos;
}

SiteAnswer plain(int status, const std::string& text) {
  SiteAnswer answer;
  answer.status = status;
  answer.headers = {{"Content-Type", "text/plain; charset=utf-8"}, {"X-Content-Type-Options", "nosniff"}};
  answer.body = text + "\n";
  return answer;
}

}  // namespace

std::string mediaTypeOf(const fs::path& file) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".wasm", "application/wasm"},
      {".webmanifest", "application/manifest+json"},
      {".json", "application/json"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".txt", "text/plain; charset=utf-8"},
  };
  // Only the last ending counts, and in its exact case: "a.min.js" is a script, "A.JS" is sent as
  // plain bytes.
  const std::string extension = file.extension().string();
  for (const auto& [ending, type] : kTypes) {
    if (extension == ending) return type;
  }
  return "application/octet-stream";
}

SiteFiles::SiteFiles(const fs::path& folder) : folder_(fs::canonical(folder)) {
  if (!fs::is_directory(folder_)) {
    throw fs::filesystem_error("not a folder", folder, std::make_error_code(std::errc::not_a_directory));
  }
}

std::optional<fs::path> SiteFiles::fileOf(std::string_view target) const {
  const std::optional<std::string> path = decodedPath(target);
  if (!path) return std::nullopt;
  fs::path relative;
  std::size_t start = 1;
  while (start <= path->size()) {
    std::size_t end = path->find('/', start);
    if (end == std::string::npos) end = path->size();
    const std::string part = path->substr(start, end - start);
    start = end + 1;
    // Doubled and trailing slashes vanish here: "/a//b/" becomes a/b.
    if (part.empty()) continue;
    // No way up, and no hidden file (a dot file, a folder of a tool's).
    if (part.front() == '.') return std::nullopt;
    relative /= part;
  }
  // The root's page; any other folder is refused, never listed.
  if (relative.empty()) relative = "index.html";
  std::error_code ec;
  // Links are followed before the check, so the file's real place is what is compared with the
  // folder. A path that does not exist sets ec.
  const fs::path file = fs::canonical(folder_ / relative, ec);
  if (ec || !startsWithin(file, folder_) || !fs::is_regular_file(file, ec)) return std::nullopt;
  return file;
}

SiteAnswer SiteFiles::answer(const SiteRequest& request) const {
  const bool head = request.method == "HEAD";
  if (!head && request.method != "GET") {
    SiteAnswer refused = plain(405, "Only GET and HEAD are served here.");
    refused.headers.emplace_back("Allow", "GET, HEAD");
    return refused;
  }
  const std::optional<fs::path> file = fileOf(request.target);
  if (!file) return plain(404, "Not found.");

  // The precompressed twin, when the client takes it and it lies in the folder too.
  fs::path served = *file;
  std::string coding;
  for (const char* candidate : {"br", "gzip"}) {
    const std::string ending = candidate == std::string_view("br") ? ".br" : ".gz";
    const fs::path twin = file->string() + ending;
    std::error_code ec;
    const fs::path real = fs::canonical(twin, ec);
    // A twin older than its file is left over from a build before: never served.
    if (!ec && startsWithin(real, folder_) && fs::is_regular_file(real, ec) &&
        fs::last_write_time(real, ec) >= fs::last_write_time(*file, ec) && !ec &&
        accepts(request.acceptEncoding, candidate)) {
      // br is tried first, so it wins over gzip whatever weights the client gives the two, as long
      // as neither is refused.
      served = real;
      coding = candidate;
      break;
    }
  }

  SiteAnswer answer;
  // The tag is that of the file actually sent, so a twin has its own. The type below comes from
  // the named file instead, because ".br" is not in the table.
  const std::string etag = etagOf(served);
  answer.headers = {
      {"Content-Type", mediaTypeOf(*file)},
      {"ETag", etag},
      {"Cache-Control", "no-cache"},  // kept, but asked again each time: a new build shows at once
      {"Vary", "Accept-Encoding"},
      {"X-Content-Type-Options", "nosniff"},
      {"Content-Security-Policy", kSitePolicy},
  };
  if (!coding.empty()) answer.headers.emplace_back("Content-Encoding", coding);
  if (!request.ifNoneMatch.empty() && matches(request.ifNoneMatch, etag)) {
    answer.status = 304;
    return answer;
  }
  std::ifstream in(served, std::ios::binary);
  std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The iterators leave the stream's own state alone, so this catches a file that could not be
  // opened.
  if (!in && !in.eof()) return plain(500, "The file cannot be read.");
  if (head) {
    // HEAD tells the length GET would send.
    answer.headers.emplace_back("Content-Length", std::to_string(body.size()));
  } else {
    answer.body = std::move(body);
  }
  return answer;
}
