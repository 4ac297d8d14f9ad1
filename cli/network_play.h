// A networked match played by the computer on the command line: the host's
// end listening for WebSocket connections, or the guest's end connecting to it.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

struct NetworkPlay {
  int level = 0;  // of this end's computer
  std::string name;
  int matches = 1;                    // played before the end leaves
  std::optional<std::uint64_t> seed;  // the host's game generator, the guest's computer's; else the clock
  int tickMs = 0;                     // milliseconds between ticks; 0 runs every shot to rest at once
  bool latency = false;               // prints the monotonic time of each release and first moved tick on `progress`
  // The host's end (and a created game's options).
  int port = 0;
  std::string bind = "0.0.0.0";
  int rndfactor = 0;
  bool rndcomponly = false;
  // The guest's end.
  std::string url;      // a game's address as net::readGameAddress reads it
  std::string code;     // of the game to join, unless the link names it
  bool create = false;  // a new game on the server at `url` instead, on side 0 with the host's options above
  bool watch = false;   // follows the game of the watch link `url`, seated nowhere
};

// Each prints, at every match end, the record's two lines and "state hash H";
// the host and a guest that creates a game first print the join code alone on a line (a guest, when
// the server serves the page, after the game's join link and watch link, a line each). Throws InputError when
// the game cannot be played (no connection, refused, dropped).
void hostNetworkGame(const NetworkPlay& play, std::ostream& out, std::ostream& progress);
void joinNetworkGame(const NetworkPlay& play, std::ostream& out, std::ostream& progress);
