/*
 * Writes an arena run as JSON and reads it back. Counts go out as numbers, while rates and Elo
 * figures are worked out from the wins at each writing and skipped in reading, so a merged run
 * gets fresh ones. Reading from a file passes through the text reader, which puts the source's
 * name before its error messages.
 */
#include "cli/arena_json.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#include "cli/statistics.h"

namespace {

Json realOrNull(const std::optional<long double>& v) { return v ? Json(formatReal(*v)) : Json(nullptr); }

// Sixteen digits and the closing zero byte fit in the 20 characters. 255 gives 00000000000000ff.
// Text keeps all 64 bits even for JSON readers that hold numbers as doubles, which are exact only
// up to 2^53.
std::string hex(std::uint64_t v) {
  char text[20];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

}  // namespace

Json arenaJson(const ArenaRun& run) {
  Json pairs = Json::array();
  for (const PairResult& p : run.pairs) {
    Json pair{{"levels", {p.levels[0], p.levels[1]}},    {"matches", p.matches},
              {"wins", {p.wins[0], p.wins[1]}},          {"unfinished", p.unfinished},
              {"battles", {p.battles[0], p.battles[1]}}, {"draws", p.draws},
              {"shots", {p.shots[0], p.shots[1]}}};
    // Such a pair gets the key even when its list is empty; other pairs go without it.
    if (replaysGames(p.levels[0], p.levels[1], run.rnd)) {
      Json games = Json::array();
      // The stored winner is an index into the pair and is written as a level: in a pair of -4 and
      // 4, index 1 becomes 4. An unfinished game, -1, becomes null.
      for (const auto& [fingerprint, winner] : p.games) {
        games.push_back(
            {{"fingerprint", hex(fingerprint)}, {"winner", winner < 0 ? Json(nullptr) : Json(p.levels[winner])}});
      }
      pair["games"] = std::move(games);
    }
    // Only won matches count here, not unfinished ones. Without statistics all five figures below
    // are null.
    const auto s = winStats(p.wins[0], p.wins[1]);
    pair["win_rate"] = s ? Json(formatReal(s->rate)) : Json(nullptr);
    pair["win_rate_low"] = s ? Json(formatReal(s->low)) : Json(nullptr);
    pair["win_rate_high"] = s ? Json(formatReal(s->high)) : Json(nullptr);
    pair["elo"] = realOrNull(s ? s->elo : std::nullopt);
    pair["elo_error"] = realOrNull(s ? s->eloError : std::nullopt);
    pairs.push_back(std::move(pair));
  }
  Json json{{"levels", run.levels}, {"matches", run.matches}, {"rnd", run.rnd}, {"seed", run.seed}};
  // Left out for an unsplit run; the reader then keeps the default 1/1.
  if (run.shard.count > 1) json["shard"] = std::to_string(run.shard.index) + "/" + std::to_string(run.shard.count);
  json["pairs"] = std::move(pairs);
  return json;
}

ArenaRun readArenaJson(const std::string& text, const std::string& where) {
  try {
    const Json json = Json::parse(text);
    ArenaRun run;
    run.levels = json.at("levels").get<std::vector<int>>();
    run.matches = json.at("matches").get<int>();
    run.rnd = json.at("rnd").get<int>();
    run.seed = json.at("seed").get<std::uint64_t>();
    if (json.contains("shard")) run.shard = parseShard(json["shard"].get<std::string>());
    const std::size_t n = run.levels.size();
    // Every two levels meet once, so 4 levels need 6 pairs. The error is caught below, where the
    // source's name is added.
    if (json.at("pairs").size() != n * (n - 1) / 2) throw InputError("a pair is missing or extra");
    for (const Json& pair : json.at("pairs")) {
      PairResult& p = run.pairs.emplace_back();
      p.matches = pair.at("matches").get<int>();
      p.unfinished = pair.at("unfinished").get<int>();
      p.draws = pair.at("draws").get<int>();
      for (int i = 0; i < 2; ++i) {
        // Read before the games, whose winners are turned back into indexes by comparing with
        // these levels.
        p.levels[i] = pair.at("levels").at(i).get<int>();
        p.wins[i] = pair.at("wins").at(i).get<int>();
        p.battles[i] = pair.at("battles").at(i).get<int>();
        p.shots[i] = pair.at("shots").at(i).get<long>();
      }
      if (pair.contains("games")) {
        for (const Json& game : pair["games"]) {
          const Json& winner = game.at("winner");
          p.games[std::stoull(game.at("fingerprint").get<std::string>(), nullptr, 16)] =
              winner.is_null() ? -1 : (winner.get<int>() == p.levels[0] ? 0 : 1);
        }
      }
    }
    return run;
  } catch (const Json::exception& e) {
    // The library's message starts with its own tag in brackets.
    std::string message = e.what();
    // Cuts through the first "] ", so "[json.exception.parse_error.101] parse error" leaves "parse
    // error".
    if (const auto end = message.find("] "); end != std::string::npos) message.erase(0, end + 2);
    throw InputError(where + ": not an arena's JSON: " + message);
  } catch (const InputError& e) {
    throw InputError(where + ": " + e.what());
  }
}

ArenaRun readArenaFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  // Copying a stream that yields no characters sets the fail bit, so an empty file is refused
  // here, before parsing.
  if (!file || !(text << file.rdbuf())) throw InputError(path + ": cannot read: " + std::strerror(errno));
  return readArenaJson(text.str(), path);
}
