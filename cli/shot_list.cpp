/*
 * Collects shots with the positions they start from, writes them as lines of text, reads such
 * lines back and prints where a played shot came to rest. The list is filled from the shared
 * positions first and from computer matches after them. Writer and reader must agree on the order
 * of the fields, and reals pass through exact and readExact so that no bit is lost between them.
 */
#include "cli/shot_list.h"

#include <array>
#include <cstdio>
#include <sstream>

#include "positions/position_json.h"

namespace {

// Release points around a disk, pixels from its centre: eight directions, a short and a long drag.
constexpr std::array<std::array<int, 2>, 8> kDirections{
    {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}}};
// The drag is applied to both axes, so diagonals reach further: direction (1, 1) with drag 25
// releases at (+25, +25), about 35 pixels from the centre.
constexpr std::array<int, 2> kDrags{25, 90};
constexpr int kLowestListedLevel = -2;
constexpr int kHighestListedLevel = 2;
constexpr int kShotsPerMatch = 120;  // a cap: matches without chance can go round for long

std::string exact(long double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%La", v);
  return text;
}

// Takes one word and lets strtold parse it, since stream extraction of hexadecimal reals is not
// dependable. An empty word, as at the end of a line, needs its own test: strtold stops at its
// terminator, which looks like success.
long double readExact(std::istringstream& in, const std::string& where) {
  std::string word;
  in >> word;
  char* end = nullptr;
  const long double v = std::strtold(word.c_str(), &end);
  if (word.empty() || *end != '\0') throw InputError(where + ": not a number: \"" + word + "\"");
  return v;
}

// Adds 16 shots for each living disk of the side to move, so at most 128 a position.
void listSharedPositions(std::vector<ListedShot>& shots) {
  for (const Scenario& scenario : scenarios()) {
    const Position& p = scenario.position;
    for (int disk = 1; disk <= 16; ++disk) {
      const DiskState& d = p.disks[disk];
      if (!d.alive || sideOfDisk(disk) != p.turn) continue;
      for (const auto& [dx, dy] : kDirections) {
        for (const int drag : kDrags) {
          const ShotRequest shot{disk, toPixel(d.x) + dx * drag, toPixel(d.y) + dy * drag};
          shots.push_back({scenario.name, p, shot});
        }
      }
    }
  }
}

void listMatch(std::vector<ListedShot>& shots, int match, std::uint64_t seed) {
  const auto game = startToolMatch(seed, static_cast<std::uint64_t>(match));
  constexpr int kLevels = kHighestListedLevel - kLowestListedLevel + 1;
  MatchOptions options;
  options.comp[0] = options.comp[1] = true;
  // The two levels run through all 25 pairs in 25 matches. Match 7 gives side 0 level -2 + 2 = 0
  // and side 1 level -2 + 1 = -1.
  options.skill[0] = static_cast<std::int8_t>(kLowestListedLevel + match % kLevels);
  options.skill[1] = static_cast<std::int8_t>(kLowestListedLevel + (match / kLevels) % kLevels);
  options.rndfactor = 0;
  game->start(options);
  const MatchState& state = game->state();
  // Counts shots, not ticks: the passes that end in continue leave the cap untouched.
  for (int fired = 0; fired < kShotsPerMatch;) {
    if (!game->tick()) continue;
    if (state.outcome.kind == MatchOutcome::kMatchWon) return;
    if (state.outcome.kind != MatchOutcome::kGoesOn) continue;
    const ShotChoice choice = game->computerChoice(state.skill[state.turn], {});
    const std::string origin = "match " + std::to_string(match) + " shot " + std::to_string(fired);
    // The position is stored before shoot changes it, so the entry holds what the choice was made
    // from.
    shots.push_back({origin, game->position(), {choice.disk, choice.x, choice.y}});
    game->shoot(choice.disk, choice.x, choice.y);
    ++fired;
  }
}

}  // namespace

std::vector<ListedShot> makeShotList(int matches, std::uint64_t seed) {
  std::vector<ListedShot> shots;
  listSharedPositions(shots);
  for (int match = 0; match < matches; ++match) listMatch(shots, match, seed);
  return shots;
}

void writeShotList(std::ostream& out, const std::vector<ListedShot>& shots) {
  for (const ListedShot& s : shots) {
    const Position& p = s.position;
    // The turn is widened to int because a stream prints a byte-sized integer as a character.
    out << s.origin << '|' << s.shot.disk << ' ' << s.shot.x << ' ' << s.shot.y << ' ' << int{p.turn} << ' '
        << p.shotlost[0] << ' ' << p.shotlost[1];
    for (int i = 1; i <= 16; ++i) {
      const DiskState& d = p.disks[i];
      out << ' ' << exact(d.x) << ' ' << exact(d.y) << ' ' << exact(d.speed) << ' ' << exact(d.angle) << ' ' << d.alive;
    }
    out << '\n';
  }
}

std::vector<ListedShot> readShotList(std::istream& in, const std::string& where) {
  std::vector<ListedShot> shots;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string at = where + ":" + std::to_string(number);
    // The first bar ends the origin, so an origin may hold spaces but no bar.
    const std::size_t bar = line.find('|');
    if (bar == std::string::npos) throw InputError(at + ": no \"|\" after the origin");
    ListedShot s;
    s.origin = line.substr(0, bar);
    std::istringstream fields(line.substr(bar + 1));
    // Read as an int for the same reason it is written as one: a byte would take the character '0'
    // as 48.
    int turn = 0;
    fields >> s.shot.disk >> s.shot.x >> s.shot.y >> turn >> s.position.shotlost[0] >> s.position.shotlost[1];
    if (!fields || s.shot.disk < 1 || s.shot.disk > 16 || (turn != 0 && turn != 1)) {
      throw InputError(at + ": expected a disk 1..16, a release point, the turn and the disks lost");
    }
    s.position.turn = static_cast<std::uint8_t>(turn);
    for (int i = 1; i <= 16; ++i) {
      DiskState& d = s.position.disks[i];
      // The order mirrors writeShotList: x, y, speed, angle, then the flag.
      d.x = readExact(fields, at);
      d.y = readExact(fields, at);
      d.speed = readExact(fields, at);
      d.angle = readExact(fields, at);
      if (!(fields >> d.alive)) throw InputError(at + ": disk " + std::to_string(i) + " has no on-board flag");
    }
    shots.push_back(std::move(s));
  }
  return shots;
}

// Here the flag comes before the place, and speed and angle are left out, so readShotList cannot
// read these lines.
void writeRestingPlace(std::ostream& out, const ListedShot& shot, const Simulation& rest) {
  out << shot.origin << '|' << rest.lost[0] << ' ' << rest.lost[1];
  for (int i = 1; i <= 16; ++i) {
    const DiskState& d = rest.rest.disks[i];
    out << ' ' << d.alive << ' ' << exact(d.x) << ' ' << exact(d.y);
  }
  out << '\n';
}
