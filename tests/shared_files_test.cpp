// The player's own files: settings kept as the player set them up, and two
// windows of the game working in one folder.
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <vector>

#include "form_fixture.h"

namespace {

namespace fs = std::filesystem;
using SharedFiles = FormTest;

// A saved text unlike the defaults, so that a save that never reached the file shows up in the
// comparison.
constexpr const char* kOld = "5 Random\r\nthe old settings\r\n";
constexpr const char* kDefaults =
    "0 Random\r\n0 Rnd for comp\r\n1 Rnd first turn\r\n0 Comp1\r\n0 CompType1\r\nPlayer1\r\n0 Comp1\r\n"
    "0 CompType1\r\nPlayer2\r\n32768 Colors\r\n32896\r\n0\r\n255\r\n16711680\r\n122 Position\r\n174\r\n";

// Runs `body` in a child process and gives its exit status; the body ends with `_exit`.
int inChild(const std::function<void()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The child must not come back from here: it would run the rest of the test and then TearDown,
    // which deletes the folder under the parent.
    body();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child killed by a signal gives 128 plus its number, as in a shell: an abort, signal 6, gives
  // 134, which no test mistakes for its own codes 2 and 3.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

struct LinkCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> links;  // link, what it points to
  std::string target;                                      // the file the settings land in
  bool targetExists;
};

TEST_F(SharedFiles, ALinkedSettingsFileIsWrittenThroughToItsTarget) {
  const std::vector<LinkCase> cases = {
      {"relative link", {{"tarvik.cfg", "dotfiles/tarvik.cfg"}}, "dotfiles/tarvik.cfg", true},
      {"chain of links", {{"tarvik.cfg", "link2"}, {"link2", "dotfiles/tarvik.cfg"}}, "dotfiles/tarvik.cfg", true},
      {"absolute link to a file not yet made",
       {{"tarvik.cfg", fs::absolute("dotfiles/new.cfg").string()}},
       "dotfiles/new.cfg",
       false},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all("dotfiles");
    // The case before left tarvik.cfg as a link; remove takes away the link itself, and does
    // nothing where there is none.
    for (const auto& [link, to] : c.links) fs::remove(link);
    fs::create_directory("dotfiles");
    if (c.targetExists) writeFile(c.target, kOld);
    for (const auto& [link, to] : c.links) fs::create_symlink(to, link);
    TForm1 form;
    form.FormClose();
    // A save that renamed a new file onto the link's name would turn the link into a plain file.
    for (const auto& [link, to] : c.links) EXPECT_TRUE(fs::is_symlink(link)) << link;
    EXPECT_EQ(readFile(c.target), kDefaults);
    EXPECT_EQ(std::distance(fs::directory_iterator("dotfiles"), fs::directory_iterator()), 1) << "a temporary left";
  }
}

TEST_F(SharedFiles, TheSettingsFileKeepsItsModeAndOwner) {
  writeFile("tarvik.cfg", kOld);
  // Under the common umask 022 a new file gets 0644, so 0604 can only come from the old file's
  // mode being kept.
  ASSERT_EQ(::chmod("tarvik.cfg", 0604), 0);
  const bool root = ::geteuid() == 0;
  // Only root may give a file away, so root uses ids unlike its own; anyone else uses their own
  // ids, which chown accepts.
  const uid_t owner = root ? 4321 : ::geteuid();
  const gid_t group = root ? 8765 : ::getegid();
  ASSERT_EQ(::chown("tarvik.cfg", owner, group), 0);
  TForm1 form;
  form.FormClose();
  EXPECT_EQ(readFile("tarvik.cfg"), kDefaults);
  struct stat after {};
  ASSERT_EQ(::stat("tarvik.cfg", &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0604u);
  EXPECT_EQ(after.st_uid, owner);
  EXPECT_EQ(after.st_gid, group);
  if (!root) GTEST_SKIP() << "only the superuser can show that the file is given back to another owner";
}

// The folder is closed to new files for a process without privileges (the
// superuser may create files anywhere), so the settings are saved by a child
// process that gives them up first.
TEST_F(SharedFiles, InAFolderThatTakesNoNewFilesTheFileIsWrittenInPlace) {
  writeFile("tarvik.cfg", kOld);
  // Open to all, since the child may run as a user who does not own the file.
  ASSERT_EQ(::chmod("tarvik.cfg", 0666), 0);
  ASSERT_EQ(::chmod(".", 0555), 0);
  TForm1 form;
  form.TBRnd1.setPosition(6);
  const int status = inChild([&form] {
    const gid_t nogroup = 65534;
    // The groups go first: once setuid has given up root, the process may no longer change them.
    if (::geteuid() == 0 && (::setgroups(1, &nogroup) != 0 || ::setgid(nogroup) != 0 || ::setuid(65534) != 0)) {
      ::_exit(2);
    }
    if (::access(".", W_OK) == 0) ::_exit(3);  // the folder would take a temporary file after all
    form.FormClose();
    ::_exit(0);
  });
  ASSERT_NE(status, 2) << "could not give up the privileges";
  ASSERT_NE(status, 3) << "the folder still takes new files";
  ASSERT_EQ(status, 0);
  EXPECT_EQ(readFile("tarvik.cfg").substr(0, 10), "6 Random\r\n");
  EXPECT_EQ(readFile("tarvik.cfg").size(), std::string(kDefaults).size());
  EXPECT_EQ(namesHere(), std::vector<std::string>{"tarvik.cfg"});
}

// Lets the children of a test start their work at the same moment.
class StartingLine {
 public:
  StartingLine() { EXPECT_EQ(::pipe(fds_), 0); }
  ~StartingLine() {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  // The read returns 0 once no process holds the write end. Each child therefore closes its own
  // copy first, or it would wait for itself; and as the second child inherits a copy too, the
  // first cannot start before the second has reached this point.
  void waitInChild() {
    ::close(fds_[1]);
    char c = 0;
    if (::read(fds_[0], &c, 1) < 0) ::_exit(4);
  }
  void go() { ::close(fds_[1]); }

 private:
  int fds_[2] = {-1, -1};
};

// Starts `body(i)` in two child processes at once and waits for both.
std::vector<int> twoAtOnce(
    const std::function<void(int)>& body, const std::function<void()>& meanwhile = [] {}) {
  StartingLine line;
  std::vector<pid_t> pids;
  for (int i = 0; i < 2; ++i) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      line.waitInChild();
      body(i);
      ::_exit(0);
    }
    pids.push_back(pid);
  }
  // Both children exist by now; `meanwhile` runs before the waiting, so it overlaps their work.
  line.go();
  meanwhile();
  std::vector<int> statuses;
  for (const pid_t pid : pids) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The raw wait status, not decoded as in inChild: 0 means a normal exit with 0, while _exit(4)
    // shows as 1024.
    statuses.push_back(status);
  }
  return statuses;
}

TEST_F(SharedFiles, TwoWindowsClosingTogetherLeaveOneWholeSettingsFile) {
  TForm1 forms[2];
  forms[0].Edit1.text = "Ann";
  forms[1].TBRnd1.setPosition(8);
  forms[1].Edit2.text = "Bob of the second window";
  std::string texts[2];
  // Each form saves once alone, which gives the two whole texts to compare with and makes sure the
  // file exists before the race.
  for (int i = 0; i < 2; ++i) {
    forms[i].FormClose();
    texts[i] = readFile("tarvik.cfg");
  }
  int seenTorn = 0;
  const std::vector<int> statuses = twoAtOnce(
      [&forms](int i) {
        for (int n = 0; n < 200; ++n) forms[i].FormClose();
      },
      [&] {
        // What a third window starting now would read.
        for (int n = 0; n < 2000; ++n) {
          const std::string now = readFile("tarvik.cfg");
          // A missing file reads as an empty text and counts as torn too.
          if (now != texts[0] && now != texts[1]) ++seenTorn;
        }
      });
  EXPECT_EQ(statuses, (std::vector<int>{0, 0}));
  EXPECT_EQ(seenTorn, 0);
  const std::string last = readFile("tarvik.cfg");
  EXPECT_TRUE(last == texts[0] || last == texts[1]) << last;
  EXPECT_EQ(namesHere(), std::vector<std::string>{"tarvik.cfg"});
}

TEST_F(SharedFiles, TwoWindowsEndingMatchesTogetherLeaveWholeRecords) {
  constexpr int kRecords = 300;
  const std::string names[2] = {"Ann", "Bob"};
  const std::vector<int> statuses = twoAtOnce([&names](int i) {
    TForm1 form;
    // One name in every place of a record, so a mixture of two records gives itself away.
    form.Edit1.text = form.Edit2.text = names[i];
    for (int n = 0; n < kRecords; ++n) form.History(1);
  });
  EXPECT_EQ(statuses, (std::vector<int>{0, 0}));

  const std::string text = readFile("history.txt");
  std::map<std::string, int> records;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end1 = text.find("\r\n", pos);
    // npos is passed on: npos + 2 would wrap round to 1 and find a line end near the start of the
    // file.
    const std::size_t end2 = end1 == std::string::npos ? end1 : text.find("\r\n", end1 + 2);
    ASSERT_NE(end2, std::string::npos) << "a record breaks off at byte " << pos;
    const std::string first = text.substr(pos, end1 - pos);
    const std::string second = text.substr(end1 + 2, end2 - end1 - 2);
    ASSERT_EQ(second.rfind("The WINNER: ", 0), 0u) << "line 2 of a record at byte " << pos << ": " << second;
    const std::string winner = second.substr(std::string("The WINNER: ").size());
    ASSERT_NE(first.find(" | " + winner + " / " + winner + " | The beginner: " + winner), std::string::npos)
        << "line 1 of a record of " << winner << " at byte " << pos << ": " << first;
    ++records[winner];
    pos = end2 + 2;
  }
  // A record overwritten by the other process would leave the rest whole, so the counts matter as
  // well.
  EXPECT_EQ(records, (std::map<std::string, int>{{"Ann", kRecords}, {"Bob", kRecords}}));
}

}  // namespace
