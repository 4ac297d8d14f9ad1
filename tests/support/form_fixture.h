// A form started in a fresh temporary directory, so that the settings and
// history files of one test never meet another's.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "form/Unit1.h"
#include "match_watch.h"

// The tests' way into a match's state, to set up what no match reaches by play.
class MatchAccess {
 public:
  static MatchState& of(Match& match) { return match.s_; }
};
inline MatchState& stateOf(TForm1& form) { return MatchAccess::of(form.match); }
inline const MatchState& stateOf(const TForm1& form) { return form.match.state(); }

// Files of this process may grow only to `bytes`; writes beyond fail instead of raising a signal.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limited = previous_;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &previous_); }

 private:
  rlimit previous_{};
};

class FormTest : public testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    dir_ = std::filesystem::temp_directory_path() /
           ("diskbattle-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(dir_, ignored);
  }

  // Starts the form as the program does, with a known random sequence.
  void start(TForm1& form, std::uint64_t seed = 1) {
    stateOf(form).generator.replayFrom(seed);
    form.FormCreate();
  }

  // Starts the form with side 0 to begin, and lets the first tick pass the turn to side 1.
  void startAtRest(TForm1& form) {
    form.CheckBox4.checked = false;
    start(form);
    runUntilStopped(form);
  }

  static std::string readFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The names in the current folder, sorted: shows that no temporary file is left behind.
  static std::vector<std::string> namesHere() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("."))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  static void writeFile(const std::string& name, const std::string& text) {
    std::ofstream out(name, std::ios::binary);
    out << text;
  }

  // Ticks until the timer stops; gives up after `limit` ticks.
  static int runUntilStopped(TForm1& form, int limit = 100000) {
    MatchWatch watch;
    int ticks = 0;
    while (form.Timer1.enabled() && ticks < limit) {
      form.Timer1Timer();
      watch.afterTick(stateOf(form));
      ++ticks;
    }
    return ticks;
  }

  // Puts disk i at (x, y), at rest and in play.
  static void place(TForm1& form, int i, long double x, long double y) {
    TShar& d = stateOf(form).disks[i];
    d.x = x;
    d.y = y;
    d.speed = 0.0L;
    d.angle = 0.0L;
    d.alive = true;
  }

  // Sets up the end of the last battle of a match: side `loser` has lost its
  // eight disks with its line one row from the edge, so endtest() ends the match.
  static void loseTheLastBattle(TForm1& form, int loser) {
    stateOf(form).row[0] = loser == 1 ? 7 : 1;
    stateOf(form).row[1] = loser == 1 ? 8 : 2;
    stateOf(form).battlelost[loser] = 8;
    stateOf(form).shotlost[0] = stateOf(form).shotlost[1] = 0;
  }

  // Takes every disk out of play but those listed.
  static void keepOnly(TForm1& form, std::initializer_list<int> disks) {
    for (int i = 1; i <= kDisks; ++i) stateOf(form).disks[i].alive = false;
    for (int i : disks) stateOf(form).disks[i].alive = true;
  }

  std::filesystem::path dir_;

 private:
  std::filesystem::path previous_;
  static inline int counter_ = 0;
};
