// The static site that a room server serves beside its games: which file a
// request names, and the answer, with no socket involved. Only regular files
// under the site folder are served (no "..", no symbolic link that leads out,
// no directory listing), to GET and HEAD only; a file's precompressed ".br" or
// ".gz" twin goes to a client that accepts it; every answer is revalidated by
// its ETag, so a new build replaces the old at once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct SiteRequest {
  std::string_view method;          // "GET", "HEAD", ...
  std::string_view target;          // the request line's target: "/", "/main.js?x", ...
  std::string_view acceptEncoding;  // the Accept-Encoding header, or empty
  std::string_view ifNoneMatch;     // the If-None-Match header, or empty
};

struct SiteAnswer {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // besides Content-Length
  std::string body;                                          // empty for HEAD and 304
  // The header's value, or nothing.
  std::optional<std::string> header(std::string_view name) const;
};

// The security policy of every page answer: the page's own scripts, styles,
// WebAssembly and workers only, sockets to any game server the player names.
extern const char* const kSitePolicy;

class SiteFiles {
 public:
  // The folder must exist; throws std::filesystem::filesystem_error otherwise.
  explicit SiteFiles(const std::filesystem::path& folder);
  const std::filesystem::path& folder() const { return folder_; }

  SiteAnswer answer(const SiteRequest& request) const;

  // The file a request target names inside the folder, or nothing: a path
  // with "..", a NUL or a backslash, one that leads out of the folder by a
  // symbolic link, a directory other than the root (whose index.html is
  // served), and anything that is not a regular file.
  std::optional<std::filesystem::path> fileOf(std::string_view target) const;

 private:
  std::filesystem::path folder_;  // canonical
};

// The media type served for a file name, by its extension.
std::string mediaTypeOf(const std::filesystem::path& file);
