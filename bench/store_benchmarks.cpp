// What a room server pays at each rest to keep the game in its store, with
// 1,000 games held: the game's line written out, and the file per game
// replaced by a rename. Run: build/bench/store_benchmarks [--benchmark_repetitions=5]
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cli/game_files.h"
#include "net/messages.h"
#include "net/net.h"

namespace {

constexpr int kGames = 1000;

// Queues each frame under its connection id instead of sending it, which lets Held read a room's
// code back out of what the server answered.
struct Quiet final : net::RoomEvents {
  std::map<net::ConnectionId, std::deque<std::string>> out;
  void send(net::ConnectionId id, const std::string& frame) override { out[id].push_back(frame); }
  void close(net::ConnectionId, const std::string&) override {}
  void gameEvent(const std::string&) override {}
};

// 1,000 served games, each created and joined, its match set up: the lines a store keeps.
struct Held {
  Quiet wire;
  net::Rooms rooms{{}, wire};
  std::vector<std::string> codes, lines;
  Held() {
    net::ConnectionId id = 1;
    for (int k = 0; k < kGames; ++k) {
      const net::ConnectionId creator = id++, joiner = id++;
      // The creators share 200 addresses, five games to each: k = 0, 200, 400, 600 and 800 have
      // the same one.
      rooms.connected(creator, "192.0.2." + std::to_string(k % 200));
      rooms.received(creator, net::createFrame("Creator", {}));
      std::string fault;
      std::string code;
      // The joiner needs the room's code, and that comes only in the created message among the
      // creator's frames.
      for (const std::string& frame : wire.out[creator]) {
        if (const auto m = net::parseMessage(frame, net::Sender::kHost, fault); m && m->type == net::Message::kCreated)
          code = m->code;
      }
      rooms.connected(joiner, "198.51.100.1");
      rooms.received(joiner, net::joinFrame(code, "Joiner", false, 0));
      codes.push_back(code);
      // The code is copied by now, so the frames can go; otherwise the map would grow by two
      // connections a game.
      wire.out.clear();
    }
    const std::string all = rooms.saved();
    // Cuts the text at its newlines: "ab\ncd\n" gives 0..2, then 3..5, and start = 6 ends the
    // loop. The last line needs its newline too, since end + 1 is taken from the one found.
    for (std::size_t start = 0; start < all.size();) {
      const std::size_t end = all.find('\n', start);
      lines.push_back(all.substr(start, end - start));
      start = end + 1;
    }
  }
};

// Built at the first call and shared by both benchmarks, outside their timed loops.
Held& held() {
  static Held h;
  return h;
}

void BM_LinesOfAllGames(benchmark::State& state) {
  Held& h = held();
  for (auto _ : state) benchmark::DoNotOptimize(h.rooms.saved());
  state.SetItemsProcessed(state.iterations() * kGames);
}
BENCHMARK(BM_LinesOfAllGames)->Unit(benchmark::kMillisecond);

void BM_KeepAGameAmongAThousand(benchmark::State& state) {
  Held& h = held();
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("store_benchmarks." + std::to_string(::getpid()));
  GameFiles files(folder);
  // Writes all the files before the timing starts, so that each timed keep replaces a file that
  // exists.
  for (int k = 0; k < kGames; ++k) files.keep(h.codes[k], h.lines[k]);
  std::size_t k = 0;
  for (auto _ : state) {
    if (!files.keep(h.codes[k], h.lines[k])) state.SkipWithError(files.fault().c_str());
    k = (k + 1) % kGames;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["line bytes"] = static_cast<double>(h.lines[0].size());
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_KeepAGameAmongAThousand)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
