// A match by the game's rules, apart from any picture of it: the disk table,
// the match state, the game's generator, the shot operation, the tick, battle
// set-up, the outcome of a shot, the start of a match and the shots kept for
// taking back and watching again. It draws nothing; whoever shows it listens
// through MatchObserver.
#pragma once

#include <any>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <type_traits>
#include <vector>

#include "disk/Unit2_WC.h"
#include "engine/engine.h"

inline constexpr int kDisks = 16;  // disks 1..8 are side 0, 9..16 side 1

// FNV-1a over the bytes of the values added, in order: the same values give
// the same hash on every machine.
class StateHash {
 public:
  void add(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t k = 0; k < size; ++k) {
      hash_ ^= bytes[k];
      hash_ *= 0x100000001B3ULL;
    }
  }
  void add(Real v) { add(&v, kRealValueBytes); }  // the value, not the padding
  // Its four bytes, lowest first.
  void add(std::int32_t v) {
    const auto bits = static_cast<std::uint32_t>(v);
    for (int byte = 0; byte < 4; ++byte) {
      const auto b = static_cast<unsigned char>(bits >> (8 * byte));
      add(&b, 1);
    }
  }
  // Any integer, as 64 bits.
  template <class Int>
  void addInt(Int v) {
    const auto wide = static_cast<std::int64_t>(v);
    add(&wide, sizeof wide);
  }
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xCBF29CE484222325ULL;
};

// What the last battle check found.
struct MatchOutcome {
  enum Kind { kGoesOn, kDrawnBattle, kBattleWon, kMatchWon } kind = kGoesOn;
  std::uint8_t winner = 0;  // the side that won the battle or the match
};

// How a match stands: the battle being played (drawn ones counted) and the battles each side has won.
struct MatchStanding {
  int battle = 1;
  std::array<int, 2> won{};
  bool operator==(const MatchStanding&) const = default;
};

// A match as it ended: its winner, the battles each side won, and the rows its
// lines stood on, the loser's off the board (row 0 or 9).
struct MatchResult {
  std::uint8_t winner = 0;
  std::array<int, 2> won{};
  std::array<std::int32_t, 2> row{};
  bool operator==(const MatchResult&) const = default;
};

// Everything that decides how a match goes on, between two ticks.
struct MatchState {
  std::array<TShar, kDisks + 1> disks{};  // [0] is unused
  std::uint8_t turn = 0;
  std::int32_t shotlost[2] = {0, 0};
  std::int32_t battlelost[2] = {0, 0};
  std::int32_t row[2] = {1, 8};
  bool comp[2] = {false, false};
  std::int8_t skill[2] = {0, 0};
  std::int32_t rndfactor = 0;
  bool rndcomponly = false;
  std::uint8_t beginner = 0;
  int shotSteps = 0;     // ticks the current shot has moved for
  bool moving = false;   // a shot, a battle set-up or a replay waits for its disks to rest
  MatchOutcome outcome;  // what the last battle check found
  Generator generator;
};

// The level one step stronger than the computer's, after a match that a
// person won against the computer; nothing after any other match, or when the
// computer played the strongest level.
std::optional<int> levelToClimbTo(const MatchState& state, std::uint8_t winner);

// The options a match starts with.
struct MatchOptions {
  bool comp[2] = {false, false};
  std::int8_t skill[2] = {0, 0};
  std::int32_t rndfactor = 0;
  bool rndcomponly = false;
  bool randomFirstTurn = true;
};

// What happened in a match, for whoever shows it. Every call comes on the
// thread that drives the match; a listener overrides what it needs.
class MatchObserver {
 public:
  // Disk `disk` stands where it is, unmoved in this tick.
  virtual void diskStands(int /*disk*/) {}
  // Disk `disk` moved from (fromX, fromY) to where it is now.
  virtual void diskMoved(int /*disk*/, Real /*fromX*/, Real /*fromY*/) {}
  // Disk `disk` left the board from where it is now.
  virtual void diskLeft(int /*disk*/) {}
  // Disk `disk` struck disk `other`: the speed they exchanged along the line of their centres, pixels per tick.
  virtual void disksStruck(int /*disk*/, int /*other*/, Real /*impact*/) {}
  // The disks started moving (a shot, a battle set-up, a replay) or came to rest.
  virtual void motionChanged(bool /*moving*/) {}
  // Every disk rests at the end of a shot, before the turn passes.
  virtual void shotEnded() {}
  virtual void turnPassed() {}
  // A battle is set up: every disk stands on its row.
  virtual void battleSetUp() {}
  // A battle has ended as `outcome` says, before the next is set up or the match ends.
  virtual void battleEnded(const MatchOutcome& /*outcome*/) {}
  // The match is over, won by `winner`: what goes into the history file.
  virtual void matchEnded(std::uint8_t /*winner*/) {}
  // The replay of a shot has ended and the match stands as before it.
  virtual void replayEnded() {}
  // The whole state was replaced by one from elsewhere (setState): every disk may stand anywhere.
  virtual void stateReplaced() {}
  // The picture of the match as it stands now, kept with the match for taking
  // back and watching again, and handed back when the match returns to it.
  virtual std::any picture() const { return {}; }
  virtual void pictureRestored(const std::any& /*picture*/) {}

 protected:
  ~MatchObserver() = default;
};

// A disk as plain values that outlast the match (the page stores them over a
// reload). Its flag is a byte, so that any bytes read back give values to
// check.
struct KeptDisk {
  Real x = 0.0;
  Real y = 0.0;
  Real speed = 0.0;
  Real angle = 0.0;
  std::uint8_t alive = 0;
};

// A shot the match keeps for taking back and watching again, as plain
// values: the match at rest just before the shot, and the speed and
// direction the shot gave its disk.
struct KeptShot {
  std::array<KeptDisk, kDisks + 1> disks{};  // [0] is unused
  std::uint8_t turn = 0;
  std::int32_t shotlost[2] = {0, 0};
  std::int32_t battlelost[2] = {0, 0};
  std::int32_t row[2] = {1, 8};
  std::uint64_t generatorState = 1;
  std::uint64_t generatorDraws = 0;
  std::uint8_t generatorReplays = 0;  // the generator seeds its next matches from a replay sequence
  std::uint64_t generatorReplayIndex = 0;
  std::int32_t shotSteps = 0;
  std::uint8_t earlierBattle = 0;  // the last shot of the battle before, which can only be watched again
  std::uint8_t byPerson = 0;
  std::int32_t disk = 0;
  Real speed = 0.0;
  Real angle = 0.0;
};
static_assert(std::is_trivially_copyable_v<KeptShot>);

class Match {
 public:
  Match() = default;
  Match(const Match&) = delete;
  Match& operator=(const Match&) = delete;

  void setObserver(MatchObserver* observer) { observer_ = observer; }
  const MatchState& state() const { return s_; }
  Generator& generator() { return s_.generator; }

  // ---- the match -------------------------------------------------------
  // Starts a match: rows 1 and 8, side 0 or, with a random first turn, either side to begin.
  void start(const MatchOptions& options);
  // Places every disk on its side's row, at rest; the first tick then passes the turn.
  void setUpBattle();
  // The disk of the side to move that a press at (X, Y) picks, or 0.
  int diskAt(int X, int Y) const;
  // The shot operation: disk `disk` released at (X, Y), with the random deviation.
  void shoot(int disk, int X, int Y);
  // Disk `disk` fired as another match fired it, at its speed and direction: no deviation, no number drawn.
  void fire(int disk, Real speed, Real angle);
  // Sets the disks moving as they stand, without a shot.
  void startMotion();
  // Takes the whole state of another match; no shot before it can be taken back or watched again.
  void setState(const MatchState& state);

  // One tick of play. Returns whether the disks came to rest in it; the turn
  // has then passed and the battle check has run (see state().outcome).
  bool tick();
  // Adds the shot's losses to the battle's and decides the battle: a battle
  // ended sets up the next or ends the match. Returns whether it ended.
  bool endtest();

  // Puts a position on the disks and the match state, the battle's losses those the
  // board shows; nothing moves.
  void setPosition(const Position& position);
  Position position() const;
  // What decides the deviation of each side's shots in this match.
  ShotRules rules() const;
  // The choice of the computer at `level` for the side to move, with the game's generator.
  ShotChoice computerChoice(int level, const SearchOptions& options);

  // The battles of the match so far. Outside the state: a match taken from elsewhere (setState) keeps its count.
  const MatchStanding& standing() const { return standing_; }
  // The match that ended last, until the next shot is fired; a new match starts at once after it.
  const std::optional<MatchResult>& lastResult() const { return lastResult_; }

  // A hash of everything that decides the rest of the match, the count of
  // numbers drawn included: equal states hash alike on every machine.
  std::uint64_t stateHash() const;

  // ---- taking back, watching again, the hint ---------------------------
  // Whether the computer to move is busy with its turn is the caller's to add.
  bool canTakeBack() const;
  // Puts the match back to before the last shot of a person; returns the
  // computer shots that came after it and were undone with it.
  int takeBack();
  bool canWatchAgain() const;
  void startReplay();
  bool replaying() const { return replayReturn_.has_value(); }
  // A press on the board ends a replay, and is then taken for nothing else, and
  // takes the hint away. Returns whether it ended a replay.
  bool boardPressed();
  bool canHint() const;
  // Starts the search of the hint: the strongest level's shot for the side to
  // move; `done` is called on the search's thread when it ends.
  void startHint(std::function<void()> done);
  // Shows the shot found, if the search has found one that is still wanted; returns whether it did.
  bool showFoundHint();
  // Shows a hint that a search of the caller's own found (where no thread can
  // run it, as in the page, whose worker searches).
  void showHint(const ShotChoice& shot) { hint_ = shot; }
  const std::optional<ShotChoice>& hint() const { return hint_; }
  void dropHint();
  // For callers without a thread to hand the end back to: returns when no hint search runs.
  void waitForHintSearch() { hintSearch_.wait(); }

  // ---- the shots kept over a reload --------------------------------------
  // The shots that Take back and Watch again go back to, oldest first: the
  // battle before's last shot (marked earlierBattle) and then this battle's.
  std::vector<KeptShot> keptShots() const;
  // Takes back shots that keptShots() gave, in a match put back as it stood
  // then (setState): false, and nothing taken, when they are not shots of this
  // battle fired from a rest the rules can reach.
  bool takeKeptShots(const std::vector<KeptShot>& shots);

 private:
  // The match as it stands between shots, and its picture.
  struct Snapshot {
    Position position;
    std::int32_t battlelost[2] = {0, 0};
    std::int32_t row[2] = {1, 8};
    Generator::State generator;
    int shotSteps = 0;
    std::any picture;
  };
  // A shot as it was fired: the match just before it, and the speed and
  // direction the shot operation gave the disk, its random deviation included.
  struct FiredShot {
    Snapshot before;
    bool byPerson = false;
    int disk = 0;
    Real speed = 0.0;
    Real angle = 0.0;
  };

  // Sets disk `disk` moving at `speed` and `angle`, keeping the shot with the match as it stood `before`.
  void launch(int disk, Real speed, Real angle, std::optional<Snapshot> before, bool byPerson);
  // One step of every disk in play, counting those that leave the board; true when all are at rest.
  bool stepDisks();
  // The turn passes to the other side.
  void selectturn() { s_.turn ^= 1; }
  void setMoving(bool moving);
  void endShot();
  Snapshot snapshot() const;
  void restore(const Snapshot& snapshot);
  void endReplay();
  const FiredShot* lastShot() const;
  static KeptShot kept(const FiredShot& shot);
  std::optional<FiredShot> firedShot(const KeptShot& kept) const;
  bool atRest() const { return !s_.moving; }

  MatchState s_;
  MatchObserver* observer_ = nullptr;
  MatchStanding standing_;
  std::optional<MatchResult> lastResult_;

  std::vector<FiredShot> battleShots_;  // the current battle's shots, oldest first
  // The last shot of the battle before, which can still be watched again.
  std::optional<FiredShot> earlierBattleLastShot_;
  std::optional<Snapshot> replayReturn_;  // the match to put back when the replay ends
  std::optional<ShotChoice> hint_;
  BackgroundSearch hintSearch_;

  friend class MatchAccess;  // the tests' way to set up a state no match reaches by play
};
