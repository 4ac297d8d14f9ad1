// A room server's games kept as files, one a game, each replaced whole by a
// rename at every change: a process killed at any moment leaves every game as
// its last change left it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "net/net.h"

// The folder holds CODE.game for each game (its line of Rooms::saved() and a
// line end), written through CODE.tmp; refused/ keeps what could not be read
// back, each file as it was and its reason beside it in NAME.why; and "games",
// the one file of every game that servers before kept at a stop, is read once
// and then kept as games.read.
class GameFiles final : public net::GameStore {
 public:
  // Stops with InputError, naming the folder and why, when it cannot be written.
  explicit GameFiles(std::filesystem::path folder);

  std::vector<net::StoredGame> load() override;
  bool keep(const std::string& code, const std::string& line) override;
  bool forget(const std::string& code) override;
  void setAside(const net::StoredGame& game, const std::string& reason) override;
  const std::string& fault() const override { return fault_; }
  // After the games of "games" are each in a file of their own: keeps it aside as games.read.
  void retireSharedFile();

 private:
  std::filesystem::path folder_;
  std::string fault_;
};
