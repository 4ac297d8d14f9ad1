// Practice against the computer: the shots of the battle kept for taking back
// and watching again, the replay in progress and the hint.
#pragma once

#include <optional>
#include <vector>

#include "engine/background_search.h"
#include "engine/shot_search.h"
#include "practice/snapshot.h"

class TForm1;

// A shot as it was fired: the match just before it, and the speed and
// direction the shot operation gave the disk, its random deviation included.
struct FiredShot {
  MatchSnapshot before;
  bool byPerson = false;
  int disk = 0;
  long double speed = 0.0L;
  long double angle = 0.0L;
};

class Practice {
 public:
  // ---- what the game tells it ----
  // The shot operation is about to fire, and has fired, disk `disk` of the form.
  void shotFiring(const TForm1& form);
  void shotFired(const TForm1& form, int disk);
  // A battle is being set up: the shots before it can no longer be taken back
  // (the battle's end has been announced, and a match's end written to the history file).
  void battleStarts();
  // A press on the board ends a replay, and is then taken for nothing else, and
  // takes the hint away. Returns whether it ended a replay.
  bool boardPressed(TForm1& form);

  // ---- taking back ----
  bool canTakeBack(const TForm1& form) const;
  // Puts the match back to before the last shot of a person; returns the
  // computer shots that came after it and were undone with it.
  int takeBack(TForm1& form);

  // ---- watching again ----
  bool canWatchAgain(const TForm1& form) const;
  void startReplay(TForm1& form);
  bool replaying() const { return replayReturn_.has_value(); }
  // One tick of the replay: the disks move as in the game, nothing is counted;
  // at rest the match is put back as it was.
  void replayTick(TForm1& form);
  void endReplay(TForm1& form);

  // ---- the hint ----
  bool canHint(const TForm1& form) const;
  // Starts the search of the hint; `done` is called on the search's thread when it ends.
  void startHint(const TForm1& form, std::function<void()> done);
  // Shows the shot found, if the search has found one that is still wanted; returns whether it did.
  bool showFoundHint();
  // The hint shown on the board: release at (x, y) to shoot disk `disk`.
  const std::optional<ShotChoice>& hint() const { return hint_; }
  void dropHint();
  // For the tests, which have no window thread: returns when no search runs.
  void waitForHintSearch() { hintSearch_.wait(); }

 private:
  const FiredShot* lastShot() const;

  std::optional<MatchSnapshot> beforeShot_;  // between shotFiring() and shotFired()
  std::vector<FiredShot> battleShots_;       // the current battle's shots, oldest first
  // The last shot of the battle before, which can still be watched again.
  std::optional<FiredShot> earlierBattleLastShot_;
  std::optional<MatchSnapshot> replayReturn_;  // the match to put back when the replay ends
  std::optional<ShotChoice> hint_;
  BackgroundSearch hintSearch_;
};
