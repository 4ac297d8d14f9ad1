// Level 5, the master: plays every shot for the random deviation as it will
// really fall.
//
// The search has two stages. The sweep fires every own disk at a few drag
// lengths in evenly spaced directions and, since the deviation turns a shot
// by one of a few evenly spaced angles, weighs each aim by the shots its
// deviation values give, read off the same table. The best aims of the sweep
// are then played out exactly from their whole-pixel release points, one shot
// for every value the deviation can take, and the best on average is fired.
//
// Where shots are bent, the opponent's best reply from each outcome's resting
// position is then set against what the outcome won, for the best finalists
// first: without a deviation the reply at full weight makes every shot look
// worse than standing still, and level 5 plays for a standstill.
#include "engine/master.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "engine/deviation.h"
#include "engine/trial_pool.h"
#include "engine/trial_rules.h"

namespace {

constexpr Real kTurn = 2 * std::numbers::pi_v<Real>;

// The value of a battle won, in disks: above any lead a battle still going can give.
constexpr double kBattleValue = 10.0;

// The shots a deviation of random factor `factor` can make of one released
// `length` px away: a draw of Random(0) gives one, no factor gives one.
int outcomesOf(int factor, Real length) { return factor == 0 ? 1 : std::max(1, deviationValues(length)); }

int disksLeft(const DiskSet& disks, int side) {
  int left = 0;
  for (int i = 8 * side + 1; i <= 8 * side + 8; ++i) left += disks[i].alive && inPlay(disks[i]) ? 1 : 0;
  return left;
}

// What a position is worth to a side with `own` disks left against `other`:
// the lead in disks, or the battle's end.
double standing(int own, int other) {
  if (own == 0 && other == 0) return 0.0;  // a drawn battle starts again level
  if (other == 0) return kBattleValue;
  if (own == 0) return -kBattleValue;
  return own - other;
}

template <class Work>
void forEachItem(int count, bool allCores, Work& work) {
  if (allCores) {
    TrialPool::shared().forEach(count, work);
  } else {
    for (int k = 0; k < count; ++k) work(k);
  }
}

// An aim of the sweep: disk n dragged lengths[length] px, aimed so that its
// first deviation value sends it in direction `direction` of the plan.
struct Aim {
  int n = 0;
  int length = 0;
  int direction = 0;
  double value = 0.0;  // over the deviation values, on average
};

// Every shot of one side's sweep, played once, and the aims weighed from them.
class Sweep {
 public:
  Sweep(const DiskSet& disks, int side, int factor, const SweepPlan& plan, int mostTested)
      : disks_(disks), side_(side), factor_(factor), plan_(plan), mostTested_(mostTested) {
    for (int i = 8 * side + 1; i <= 8 * side + 8; ++i) {
      if (disks[i].alive && inPlay(disks[i])) shooters_.push_back(i);
    }
    own_ = static_cast<int>(shooters_.size());
    other_ = disksLeft(disks, 1 - side);
    before_ = standing(own_, other_);
  }

  // Plays the table, one part after another, own disk by own disk; `goOn` is
  // told the shots played so far and ends the sweep by returning false. A
  // jammed shot (one still shoving after its most passes) ends the sweep with
  // its part: in a jam every shot may take its most passes.
  template <class GoOn>
  void run(bool allCores, GoOn goOn) {
    jammed_ = false;
    const int total = static_cast<int>(shooters_.size() * plan_.lengths.size()) * plan_.directions;
    values_.assign(static_cast<std::size_t>(total), kUnplayed);
    passes_.assign(values_.size(), 0);
    for (int first = 0; first < total; first += kPart) {
      const int count = std::min(kPart, total - first);
      auto playOne = [this, first](int k) { play(first + k); };
      forEachItem(count, allCores, playOne);
      jammed_ = std::any_of(passes_.begin() + first, passes_.begin() + first + count,
                            [this](int passes) { return passes >= mostTested_; });
      if (jammed_ || !goOn(first + count, total)) break;
    }
  }

  bool jammed() const { return jammed_; }

  // The value of the best aim played, weighed over the deviation; a shot too
  // soft to move anything is worth 0.
  double bestValue() const {
    double best = 0.0;
    for (const Aim& a : aims(true)) best = std::max(best, a.value);
    return best;
  }

  int shots() const {
    return static_cast<int>(std::count_if(values_.begin(), values_.end(), [](double v) { return v != kUnplayed; }));
  }

  // Every aim of the disks played, with its value weighed over the deviation
  // when `weigh`, in table order.
  std::vector<Aim> aims(bool weigh) const {
    std::vector<Aim> all;
    const int g = plan_.directions;
    const std::size_t lengths = plan_.lengths.size();
    for (std::size_t s = 0; s < shooters_.size(); ++s) {
      for (std::size_t l = 0; l < lengths; ++l) {
        const double* row = &values_[(s * lengths + l) * static_cast<std::size_t>(g)];
        if (row[g - 1] == kUnplayed) return all;  // the sweep ended before this row was played
        const int outcomes = weigh ? outcomesOf(factor_, plan_.lengths[l]) : 1;
        for (int k = 0; k < g; ++k) {
          double sum = 0.0;
          for (int r = 0; r < outcomes; ++r) sum += row[directionOf(k, r)];
          all.push_back({shooters_[s], static_cast<int>(l), k, sum / outcomes});
        }
      }
    }
    return all;
  }

  // The release point of an aim, in whole pixels.
  ShotChoice releaseOf(const Aim& aim, bool weighed) const {
    const Real length = plan_.lengths[static_cast<std::size_t>(aim.length)];
    // The first deviation value turns the shot by -length / 20 units, so
    // aiming that much the other way sends it along the table's direction.
    const Real turn = weighed ? length / kCentreDivisor * unit() : 0.0;
    const Delta d = todelta(length, step() * aim.direction + turn);
    const TShar& s = disks_[aim.n];
    return {aim.n, static_cast<int>(std::lrint(s.x - d.dx)), static_cast<int>(std::lrint(s.y - d.dy)), 0};
  }

 private:
  static constexpr double kUnplayed = -1e9;
  // Shots played at once: a part played through, jammed or not, bounds the work.
  static constexpr int kPart = 96;

  void play(int k) {
    const int g = plan_.directions;
    const int lengths = static_cast<int>(plan_.lengths.size());
    const int n = shooters_[static_cast<std::size_t>(k / g / lengths)];
    const Real length = plan_.lengths[static_cast<std::size_t>(k / g % lengths)];
    thread_local DiskSet trial;
    trial = disks_;
    const ShotLosses l = playShot(trial, n, shotSpeed(length), step() * (k % g), mostTested_);
    values_[static_cast<std::size_t>(k)] = standing(own_ - l.lost[side_], other_ - l.lost[1 - side_]) - before_;
    passes_[static_cast<std::size_t>(k)] = l.testedPasses;
  }

  Real step() const { return kTurn / plan_.directions; }
  // The angle between two neighbouring deviation values.
  Real unit() const { return std::numbers::pi_v<Real> * factor_ / kDeviationDivisor; }

  // The table direction nearest to where deviation value r sends aim k.
  int directionOf(int k, int r) const {
    const int g = plan_.directions;
    const int offset = static_cast<int>(std::lrint(r * unit() / step()));
    return ((k + offset) % g + g) % g;
  }

  const DiskSet& disks_;
  int side_, factor_;
  const SweepPlan& plan_;
  int mostTested_;
  std::vector<int> shooters_;
  int own_ = 0, other_ = 0;
  double before_ = 0.0;
  std::vector<double> values_;
  std::vector<int> passes_;
  bool jammed_ = false;
};

// One value of a finalist's deviation, played out.
struct Outcome {
  int finalist = 0;
  int r = 0;
  double value = 0.0;
  DiskSet after;        // the disks at rest
  bool goesOn = false;  // the battle goes on after it
  bool jammed = false;  // the shot still shoved after its most passes
};

}  // namespace

MasterPlan masterPlan(int ownFactor) {
  MasterPlan plan;
  if (ownFactor == 0) {
    // Every aim is a single exact shot, so the sweep can afford three times
    // the directions. Six drag lengths here left one in four games of a
    // match against this plan in a loop that never ends.
    plan.own = {{20.0, 40.0, 72.0}, 720};
    return plan;
  }
  // 480 directions, one every 0.75 degrees: against the plan before, this
  // sweep won more matches than the one of 240 at every random factor tried.
  plan.own = {{14.0, 20.0, 30.0, 40.0, 54.0, 72.0}, 480};
  plan.finalists = 15;
  plan.outcomes = 256;
  plan.reply = {{30.0, 72.0}, 96};
  plan.repliedOutcomes = 16;
  return plan;
}

ShotChoice masterShot(const Position& position, const SearchOptions& options) {
  return masterShot(position, options, masterPlan(options.rules.factorFor(position.turn)));
}

ShotChoice masterShot(const Position& position, const SearchOptions& options, const MasterPlan& plan) {
  const DiskSet disks = disksOf(position);
  const int side = position.turn;
  const int ownFactor = options.rules.factorFor(side);
  const int mostTested = plan.mostTestedPassesOfATrial;
  auto stopped = [&] { return options.stop && options.stop->load(std::memory_order_relaxed); };

  // The bar: the sweep fills its first half, the play-outs the second.
  int shown = 0;
  auto report = [&](int step) {
    if (options.progress && step > shown) options.progress(step);
    shown = std::max(shown, step);
  };
  Sweep sweep(disks, side, ownFactor, plan.own, mostTested);
  sweep.run(options.allCores, [&](int done, int total) {
    report(4 * done / total);
    return !stopped();
  });
  long trials = sweep.shots();
  if (stopped()) return {};

  // The finalists: the best aims, then the best of each disk, then a shot too
  // soft to move anything, for when every other shot costs more than it wins.
  std::vector<Aim> aims = sweep.aims(plan.weighDeviation);
  std::stable_sort(aims.begin(), aims.end(), [](const Aim& a, const Aim& b) { return a.value > b.value; });
  std::vector<ShotChoice> finalists;
  auto add = [&](const ShotChoice& c) {
    if (std::find(finalists.begin(), finalists.end(), c) == finalists.end()) finalists.push_back(c);
  };
  for (const Aim& a : aims) {
    if (static_cast<int>(finalists.size()) >= plan.finalists / 2) break;
    add(sweep.releaseOf(a, plan.weighDeviation));
  }
  for (int i = 8 * side + 1; i <= 8 * side + 8; ++i) {
    const auto best = std::find_if(aims.begin(), aims.end(), [i](const Aim& a) { return a.n == i; });
    if (best != aims.end()) add(sweep.releaseOf(*best, plan.weighDeviation));
  }
  for (int i = 8 * side + 1; i <= 8 * side + 8; ++i) {
    if (disks[i].alive) {
      add({i, static_cast<int>(std::lrint(disks[i].x)), static_cast<int>(std::lrint(disks[i].y)), 0});
      break;
    }
  }

  // Every deviation value of the finalists, as far as the outcomes allowed go.
  std::vector<Outcome> outcomes;
  std::vector<int> outcomeCount;
  for (std::size_t f = 0; f < finalists.size(); ++f) {
    const TShar& s = disks[finalists[f].disk];
    const Polar shot = topolar(s.x - finalists[f].x, s.y - finalists[f].y);
    const int values = outcomesOf(ownFactor, shot.length);
    if (f > 0 && static_cast<int>(outcomes.size()) + values > plan.outcomes) break;
    outcomeCount.push_back(values);
    for (int r = 0; r < values; ++r) outcomes.push_back({static_cast<int>(f), r, 0.0, {}, false, false});
  }
  finalists.resize(outcomeCount.size());

  const double before = standing(disksLeft(disks, side), disksLeft(disks, 1 - side));
  auto playOut = [&](int k) {
    Outcome& o = outcomes[static_cast<std::size_t>(k)];
    const ShotChoice& c = finalists[static_cast<std::size_t>(o.finalist)];
    DiskSet& after = o.after;
    after = disks;
    const Polar shot = topolar(after[c.disk].x - c.x, after[c.disk].y - c.y);
    const Real angle = ownFactor == 0 ? shot.angle : deviatedAngle(shot.angle, shot.length, o.r, ownFactor);
    const ShotLosses l = playShot(after, c.disk, shotSpeed(shot.length), angle, mostTested);
    const int own = disksLeft(disks, side) - l.lost[side], other = disksLeft(disks, 1 - side) - l.lost[1 - side];
    o.value = standing(own, other) - before;
    o.goesOn = own > 0 && other > 0;
    o.jammed = l.testedPasses >= mostTested;
  };
  // In four parts, for the bar.
  const int count = static_cast<int>(outcomes.size());
  for (int part = 0; part < 4 && !stopped(); ++part) {
    const int first = count * part / 4, last = count * (part + 1) / 4;
    auto work = [&playOut, first](int k) { playOut(first + k); };
    forEachItem(last - first, options.allCores, work);
    report(5 + part);
  }
  if (stopped()) return {};
  trials += count;

  // What each finalist's outcomes are worth on average, best first; the
  // earliest on a tie.
  std::vector<double> values(finalists.size());
  std::vector<std::size_t> firstOutcome(finalists.size());
  std::size_t next = 0;
  for (std::size_t f = 0; f < finalists.size(); ++f) {
    firstOutcome[f] = next;
    double sum = 0.0;
    for (int r = 0; r < outcomeCount[f]; ++r) sum += outcomes[next++].value;
    values[f] = sum / outcomeCount[f];
  }
  std::vector<std::size_t> order(finalists.size());
  for (std::size_t f = 0; f < order.size(); ++f) order[f] = f;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return values[a] > values[b]; });
  std::size_t chosen = order[0];

  // The replies, finalist by finalist best first. A reply only takes away,
  // so once a finalist is worth as much after the replies as the next one
  // before them, no later finalist can beat it. A jam met stops the replies,
  // and the finalists count as they were.
  const bool jammed =
      sweep.jammed() || std::any_of(outcomes.begin(), outcomes.end(), [](const Outcome& o) { return o.jammed; });
  if (plan.reply.directions > 0 && !jammed) {
    const int replyFactor = options.rules.factorFor(1 - side);
    double chosenValue = 0.0;
    int replied = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
      const std::size_t f = order[i];
      if (i > 0 && (values[f] <= chosenValue || replied + outcomeCount[f] > plan.repliedOutcomes)) break;
      replied += outcomeCount[f];
      double sum = 0.0;
      bool replyJammed = false;
      for (int r = 0; r < outcomeCount[f] && !replyJammed; ++r) {
        const Outcome& o = outcomes[firstOutcome[f] + static_cast<std::size_t>(r)];
        sum += o.value;
        if (!o.goesOn) continue;
        Sweep reply(o.after, 1 - side, replyFactor, plan.reply, mostTested);
        reply.run(options.allCores, [&](int, int) { return !stopped(); });
        if (stopped()) return {};
        trials += reply.shots();
        replyJammed = reply.jammed();
        sum -= reply.bestValue();
      }
      if (replyJammed) {
        chosen = order[0];
        break;
      }
      const double value = sum / outcomeCount[f];
      if (i == 0 || value > chosenValue) {
        chosen = f;
        chosenValue = value;
      }
    }
  }
  ShotChoice best = finalists[chosen];
  best.trials = trials;
  return best;
}
