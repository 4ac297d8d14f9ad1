// The room server's static site: what is served from the folder and what never is.
#include "cli/site_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// An existing file is replaced whole, and binary mode keeps the bytes as given, so lengths can be
// checked. The temporary stream closes at the end of its statement, so the text is on disk before
// the next request.
void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// A site folder beside a secret outside it, with symbolic links in and out.
class SiteFilesTest : public testing::Test {
 protected:
  // The process id keeps test processes that run side by side out of each other's folders; the
  // removal clears what an earlier process with the same id left.
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("site_files_test." + std::to_string(::getpid()));
    fs::remove_all(root_);
    site_ = root_ / "site";
    write(site_ / "index.html", "<!doctype html>page");
    write(site_ / "main.js", "export {};");
    // The explicit length keeps the leading zero byte, which would otherwise end the string at
    // once.
    write(site_ / "game.wasm", std::string("\0asm", 4));
    write(site_ / "manifest.webmanifest", "{}");
    write(site_ / "icons" / "icon.png", "png");
    write(site_ / ".hidden", "tool's file");
    write(root_ / "secret.txt", "outside");
    fs::create_symlink(root_ / "secret.txt", site_ / "out.txt");
    // Through this link the secret can be named without any ".." in the target.
    fs::create_symlink(root_, site_ / "up");
    fs::create_symlink(site_ / "main.js", site_ / "alias.js");
  }
  // Links are removed themselves, not followed, so "up" pointing back at the root does no harm.
  void TearDown() override { fs::remove_all(root_); }

  // Each call builds a new SiteFiles, so no answer can rest on what an earlier object remembered.
  SiteAnswer get(std::string_view target, std::string_view encoding = "", std::string_view etag = "",
                 std::string_view method = "GET") {
    return SiteFiles(site_).answer({method, target, encoding, etag});
  }

  fs::path root_, site_;
};

TEST_F(SiteFilesTest, ServesOnlyRegularFilesInsideTheFolder) {
  struct Case {
    const char* target;
    int status;
    const char* body;
  };
  // The escapes %6d, %2e and %2f stand for "m", "." and "/": an escaped name must fare as its
  // plain form does. A null body means that only the status and the absence of the secret are
  // checked.
  const Case cases[] = {
      {"/", 200, "<!doctype html>page"},
      {"/?seed=3", 200, "<!doctype html>page"},
      {"/main.js", 200, "export {};"},
      {"/icons/icon.png", 200, "png"},
      {"/%6dain.js", 200, "export {};"},
      {"/alias.js", 200, "export {};"},  // a link that stays inside
      {"//main.js", 200, "export {};"},
      {"/../secret.txt", 404, nullptr},
      {"/icons/../../secret.txt", 404, nullptr},
      {"/%2e%2e/secret.txt", 404, nullptr},
      {"/..%2fsecret.txt", 404, nullptr},
      {"/out.txt", 404, nullptr},        // a link that leads out
      {"/up/secret.txt", 404, nullptr},  // a folder link that leads out
      {"/icons", 404, nullptr},          // a folder is never listed
      {"/icons/", 404, nullptr},
      {"/.hidden", 404, nullptr},
      {"/main.js%00.png", 404, nullptr},
      {"/icons\\icon.png", 404, nullptr},
      {"/%zz", 404, nullptr},
      {"/missing.js", 404, nullptr},
      {"main.js", 404, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const SiteAnswer answer = get(c.target);
    EXPECT_EQ(answer.status, c.status);
    if (c.body != nullptr) {
      EXPECT_EQ(answer.body, c.body);
    }
    // "outside" is the secret's whole text, looked for whatever the status was.
    EXPECT_EQ(answer.body.find("outside"), std::string::npos);
  }
}

TEST_F(SiteFilesTest, AnswersGetAndHeadOnly) {
  // Method names are case-sensitive, so "get" is refused like the others.
  for (const char* method : {"POST", "PUT", "DELETE", "OPTIONS", "get"}) {
    SCOPED_TRACE(method);
    const SiteAnswer answer = get("/", "", "", method);
    EXPECT_EQ(answer.status, 405);
    EXPECT_EQ(answer.header("Allow"), "GET, HEAD");
  }
  const SiteAnswer head = get("/main.js", "", "", "HEAD");
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.body, "");
  // The length of "export {};", which a GET would send, although the body here is empty.
  EXPECT_EQ(head.header("Content-Length"), "10");
}

TEST_F(SiteFilesTest, NamesTheMediaTypesAndThePolicy) {
  EXPECT_EQ(get("/game.wasm").header("Content-Type"), "application/wasm");
  EXPECT_EQ(get("/manifest.webmanifest").header("Content-Type"), "application/manifest+json");
  EXPECT_EQ(get("/main.js").header("Content-Type"), "text/javascript; charset=utf-8");
  EXPECT_EQ(get("/").header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(get("/").header("Content-Security-Policy"), kSitePolicy);
  EXPECT_EQ(get("/main.js").header("X-Content-Type-Options"), "nosniff");
}

TEST_F(SiteFilesTest, RevalidatesByEtagSoANewBuildShowsAtOnce) {
  const SiteAnswer first = get("/main.js");
  EXPECT_EQ(first.header("Cache-Control"), "no-cache");
  // Without an ETag, value() throws and the test ends here.
  const std::string etag = first.header("ETag").value();
  const SiteAnswer again = get("/main.js", "", etag);
  EXPECT_EQ(again.status, 304);
  EXPECT_EQ(again.body, "");
  write(site_ / "main.js", "export const built = 2;");
  // Both writes may fall within one tick of the file clock; the added second makes the new time
  // differ in any case.
  fs::last_write_time(site_ / "main.js", fs::last_write_time(site_ / "main.js") + std::chrono::seconds(1));
  const SiteAnswer rebuilt = get("/main.js", "", etag);
  EXPECT_EQ(rebuilt.status, 200);
  EXPECT_EQ(rebuilt.body, "export const built = 2;");
  EXPECT_NE(rebuilt.header("ETag"), etag);
}

TEST_F(SiteFilesTest, SendsThePrecompressedTwinToAClientThatTakesIt) {
  // Plain words instead of compressed data show by the body which file was picked. Both are
  // written after main.js, so neither is older than it.
  write(site_ / "main.js.gz", "gzipped");
  write(site_ / "main.js.br", "brotli");
  struct Case {
    const char* accepts;
    const char* body;
    const char* coding;
  };
  // Brotli wins even when gzip is listed first, and a weight of zero refuses a coding, whether
  // written 0 or 0.0.
  const Case cases[] = {
      {"", "export {};", nullptr},         {"gzip", "gzipped", "gzip"},           {"gzip, deflate, br", "brotli", "br"},
      {"br;q=0, gzip", "gzipped", "gzip"}, {"gzip;q=0.0", "export {};", nullptr}, {"identity", "export {};", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.accepts);
    const SiteAnswer answer = get("/main.js", c.accepts);
    EXPECT_EQ(answer.body, c.body);
    EXPECT_EQ(answer.header("Content-Encoding"), c.coding ? std::optional<std::string>(c.coding) : std::nullopt);
    EXPECT_EQ(answer.header("Content-Type"), "text/javascript; charset=utf-8");
    // Expected on the uncompressed answer too, since a cache must keep the variants apart.
    EXPECT_EQ(answer.header("Vary"), "Accept-Encoding");
  }
  // A twin older than its file is a build's leftover, and one that leads out is no twin.
  fs::last_write_time(site_ / "main.js.br", fs::last_write_time(site_ / "main.js") - std::chrono::seconds(5));
  // The gzip twin is still current, but this client takes only br, so the plain file is left.
  EXPECT_EQ(get("/main.js", "br").body, "export {};");
  write(root_ / "outside.gz", "outside");
  fs::create_symlink(root_ / "outside.gz", site_ / "index.html.gz");
  // The twin is newer than index.html, so only where it leads can rule it out.
  EXPECT_EQ(get("/", "gzip").body, "<!doctype html>page");
}

// The constructor itself throws, before any request is answered.
TEST(SiteFolder, MustBeAFolder) { EXPECT_THROW(SiteFiles("/nonexistent/site"), fs::filesystem_error); }

}  // namespace
