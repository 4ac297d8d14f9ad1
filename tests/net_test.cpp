// The networked match through an in-memory connection: whole matches of two
// computer players, a dropped guest that joins again, and hostile messages.
#include "net/net.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cli/arena.h"
#include "net/messages.h"

namespace {

constexpr const char* kCode = "abcdefghjk";

// The host's end of every connection: frames wait here until the test delivers them.
struct HostWire : net::HostEvents {
  std::map<net::ConnectionId, std::deque<std::string>> out;
  std::map<net::ConnectionId, std::string> closed;  // and why
  std::vector<std::string> news;                    // joined and left, in order
  std::vector<net::Record> records;
  void send(net::ConnectionId id, const std::string& frame) override { out[id].push_back(frame); }
  void close(net::ConnectionId id, const std::string& reason) override { closed[id] = reason; }
  void joined(const std::string& name, bool again) override {
    news.push_back((again ? "rejoined " : "joined ") + name);
  }
  void left(const std::string& reason) override { news.push_back("left: " + reason); }
  void matchEnded(int number, const std::string& record, std::uint64_t hash) override {
    records.push_back({number, record, hash});
  }
  std::vector<net::Held> held;  // each change of what holds the guest's view, as told
  void otherHeld(net::Held h) override { held.push_back(h); }
};

struct GuestWire : net::GuestEvents {
  std::deque<std::string> out;
  bool closed = false;
  std::string endReason;
  std::vector<std::string> refusals;
  std::vector<net::Record> records;
  std::vector<int> watcherCounts;  // each change of how many watch, as told
  std::string code;                // a created game's
  void send(const std::string& frame) override { out.push_back(frame); }
  void created(const std::string& c) override { code = c; }
  void close(const std::string& /*reason*/) override { closed = true; }
  void ended(const std::string& reason) override { endReason = reason; }
  void refused(const std::string& reason) override { refusals.push_back(reason); }
  void watchersChanged(int watchers) override { watcherCounts.push_back(watchers); }
  void matchEnded(int number, const std::string& record, std::uint64_t hash) override {
    records.push_back({number, record, hash});
  }
  std::vector<net::Held> held;  // each change of what holds the other player's view, as told
  void otherHeld(net::Held h) override { held.push_back(h); }
};

// A guest: its mirror, its session and its computer player's own generator.
struct Guest {
  Match mirror;
  GuestWire wire;
  net::GuestSession session;
  Generator random;
  net::ConnectionId id;
  Guest(net::ConnectionId connection, const std::string& code, int level, const std::string& name = "Guest")
      : session(mirror, {code, name, true, level}, wire), id(connection) {
    random.seed(connection);
  }
};

// Rounds of play a test may take, past those its matches need at their longest:
// a broken rule of the match must fail the test at once, not let it play on for ever.
constexpr int kMostRounds = 1000;

// Frames one delivery may carry: a few for each player in a round. Frames that
// answer each other for ever are a broken rule, not a slow test.
constexpr int kMostFramesADelivery = 10000;

void countFrame(int& frames, const std::string& frame) {
  if (++frames > kMostFramesADelivery) {
    throw BrokenMatch("frames go on crossing: " + std::to_string(frames) + ", the last " + frame.substr(0, 80));
  }
}

// Ticks `board` while `moving`, checking each battle's set-up as the arena does:
// a board that does not come to rest within the longest shot, and its battle's
// set-up, or a battle set up against the rules, would tick for ever.
template <typename Moving, typename Tick>
void runToRest(const Match& board, const Moving& moving, const Tick& tick) {
  for (int ticks = 0; moving(); ++ticks) {
    if (ticks > 2 * kMostStepsOfAShot) {
      throw BrokenMatch("the board has not come to rest after " + std::to_string(ticks) + " ticks");
    }
    tick();
    const MatchOutcome::Kind ended = board.state().outcome.kind;
    if (ended == MatchOutcome::kBattleWon || ended == MatchOutcome::kDrawnBattle) checkRest(board.state());
  }
  if (!board.state().moving) checkRest(board.state());
}

// Counts the rounds of one test's play and checks the match at each round's
// start, at rest, as the arena does; fails the test with what the board shows
// at a broken rule, or past the most rounds.
class RoundCount {
 public:
  void next(const Match& match) {
    const MatchState& s = match.state();
    if (!s.moving) checkRest(s);
    if (++rounds_ <= kMostRounds) return;
    throw BrokenMatch("no end after " + std::to_string(kMostRounds) + " rounds: rows " + std::to_string(s.row[0]) +
                      " and " + std::to_string(s.row[1]) + ", battle losses " + std::to_string(s.battlelost[0]) +
                      " and " + std::to_string(s.battlelost[1]));
  }

 private:
  int rounds_ = 0;
};

// The host and its guests, connected in memory, on a clock the test moves.
class Game {
 public:
  // `everySwitch` sets the random factor's two switches as well.
  explicit Game(int rndfactor, int hostLevel = -2, bool everySwitch = false) : hostLevel_(hostLevel) {
    hostMatch.generator().seed(7);
    net::HostOptions options;
    options.code = kCode;
    options.name = "Host";
    options.match.comp[0] = true;
    options.match.skill[0] = static_cast<std::int8_t>(hostLevel);
    options.match.rndfactor = rndfactor;
    options.match.rndcomponly = everySwitch;
    options.match.randomFirstTurn = everySwitch;
    options.dateAndTime = [] { return std::array<std::string, 2>{"12/16/26", "18:00:00"}; };
    host = std::make_unique<net::HostSession>(hostMatch, options, wire);
  }

  Guest& join(int level = 0, const std::string& code = kCode) {
    guests.push_back(std::make_unique<Guest>(nextId_++, code, level));
    Guest& g = *guests.back();
    host->connected(g.id);
    g.session.timePassed(now_);
    g.session.connected();
    deliver();
    return g;
  }

  // The guest's session on a new connection, as after a drop.
  void reconnect(Guest& g) {
    g.id = nextId_++;
    g.wire.closed = false;
    host->connected(g.id);
    g.session.timePassed(now_);
    g.session.connected();
    deliver();
  }

  // Carries every frame and close both ways until nothing is left.
  void deliver() {
    int frames = 0;
    for (bool moved = true; moved;) {
      moved = false;
      for (auto& g : guests) {
        while (!g->wire.out.empty()) {
          const std::string frame = g->wire.out.front();
          g->wire.out.pop_front();
          countFrame(frames, frame);
          if (wire.closed.count(g->id) == 0 && !(lose && lose(frame))) host->received(g->id, frame);
          moved = true;
        }
        std::deque<std::string>& in = wire.out[g->id];
        while (!in.empty()) {
          const std::string frame = in.front();
          in.pop_front();
          countFrame(frames, frame);
          if (!g->wire.closed) g->session.received(frame);
          moved = true;
        }
        if (wire.closed.count(g->id) != 0 && !g->wire.closed) {
          g->wire.closed = true;
          g->session.disconnected();
        }
        if (g->wire.closed && wire.closed.count(g->id) == 0) {
          wire.closed[g->id] = "closed by the guest";
          moved = true;  // the other player may hear of it
          host->disconnected(g->id);
        }
      }
    }
  }

  void passTime(std::int64_t ms) {
    now_ += ms;
    host->timePassed(now_);
    for (auto& g : guests) g->session.timePassed(now_);
    deliver();
  }

  // One round: whoever may shoot does, every match runs to rest, the frames cross.
  void play(Guest& g) {
    shootAndRunHost(g);
    deliver();
    runToRest(
        g.mirror, [&] { return g.session.animating(); }, [&] { g.session.tick(); });
    g.session.tick();
    deliver();
  }

  // The first half of a round: the shots, and the host's match run to rest; the
  // guest has heard nothing of it yet.
  void shootAndRunHost(Guest& g) {
    rounds.next(hostMatch);
    passTime(5);
    if (host->canShoot()) {
      const ShotChoice c = hostMatch.computerChoice(hostLevel_, search());
      ASSERT_TRUE(host->shoot(c.disk, c.x, c.y));
    }
    if (g.session.canShoot()) {
      SearchOptions options = search();
      options.rules = g.mirror.rules();
      const ShotChoice c = chooseShot(g.mirror.position(), g.mirror.state().skill[1], g.random, options);
      ASSERT_TRUE(g.session.shoot(c.disk, c.x, c.y));
    }
    deliver();
    runToRest(
        hostMatch, [&] { return hostMatch.state().moving && !host->holding(); }, [&] { host->tick(); });
  }

  static SearchOptions search() {
    SearchOptions options;
    options.allCores = false;
    return options;
  }

  Match hostMatch;
  HostWire wire;
  std::function<bool(const std::string&)> lose;  // frames from the guests that never arrive
  std::unique_ptr<net::HostSession> host;
  std::vector<std::unique_ptr<Guest>> guests;
  RoundCount rounds;

 private:
  int hostLevel_;
  net::ConnectionId nextId_ = 1;
  std::int64_t now_ = 0;
};

TEST(NetMatch, TwoComputersPlayWholeMatchesAndAgreeAtEveryRest) {
  for (const int rndfactor : {0, 4}) {
    SCOPED_TRACE(rndfactor);
    Game game(rndfactor);
    Guest& g = game.join(0);
    ASSERT_TRUE(g.session.welcomed());
    for (int round = 0; round < 20000 && game.wire.records.size() < 2; ++round) {
      game.play(g);
      if (!g.mirror.state().moving && !game.hostMatch.state().moving) {
        ASSERT_EQ(g.mirror.stateHash(), game.hostMatch.stateHash());
      }
    }
    ASSERT_EQ(game.wire.records.size(), 2u);
    ASSERT_EQ(g.wire.records.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
      EXPECT_EQ(g.wire.records[k].lines, game.wire.records[k].lines);
      EXPECT_EQ(g.wire.records[k].hash, game.wire.records[k].hash);
    }
    EXPECT_EQ(
        game.wire.records[0].lines.rfind("12/16/26 | 18:00:00 | Comp 1 l:-2 / Comp 2 l:0 | The beginner: Comp ", 0), 0u)
        << game.wire.records[0].lines;
    EXPECT_GT(g.session.restsCompared(), 20);
    EXPECT_EQ(g.session.corrections(), 0);
    EXPECT_TRUE(game.wire.closed.empty());
  }
}

// A host that computes in another number type (the desktop's long double
// against the page's double) rests each shot a few last bits away from the
// guest's own rest. The guest takes the host's rest as it comes, counts it
// corrected, and plays on to the same record.
TEST(NetMatch, AGuestTakesEveryRestThatDiffersInItsLastBitsAndPlaysOn) {
  Game game(0);
  Guest& g = game.join(0);
  // Every rest the host sends, its disks one step of the guest's number type off.
  const auto nudgeRests = [&] {
    for (std::string& frame : game.wire.out[g.id]) {
      std::string fault;
      std::optional<net::Message> m = net::parseMessage(frame, net::Sender::kHost, fault);
      if (!m || m->type != net::Message::kRest) continue;
      for (TShar& d : m->state.disks) d.x = std::nextafter(d.x, Real{1000});
      frame = net::restFrame(m->move, m->state, m->hash);
    }
  };
  int adopted = 0;
  for (int round = 0; round < 20000 && game.wire.records.empty(); ++round) {
    game.shootAndRunHost(g);
    nudgeRests();
    game.deliver();
    runToRest(
        g.mirror, [&] { return g.session.animating(); }, [&] { g.session.tick(); });
    g.session.tick();
    game.deliver();
    if (!g.mirror.state().moving && !game.hostMatch.state().moving && g.session.canShoot()) {
      const Real host = game.hostMatch.state().disks[9].x;
      ASSERT_TRUE(sameBits(g.mirror.state().disks[9].x, std::nextafter(host, Real{1000})));
      ++adopted;
    }
  }
  ASSERT_EQ(game.wire.records.size(), 1u);
  ASSERT_EQ(g.wire.records.size(), 1u);
  EXPECT_EQ(g.wire.records[0].lines, game.wire.records[0].lines);
  EXPECT_GT(adopted, 5);
  EXPECT_GT(g.session.restsCompared(), 20);
  // Counted where the guest's own rest came out apart (a battle's set-up places the disks afresh).
  EXPECT_GT(g.session.corrections(), g.session.restsCompared() / 2);
  EXPECT_EQ(g.wire.endReason, "");
  EXPECT_TRUE(game.wire.closed.empty());
}

TEST(NetMatch, ADroppedGuestHoldsTheMatchAndJoinsAgainWhereItStood) {
  Game game(2);
  Guest& first = game.join(0);
  for (int round = 0; round < 6; ++round) game.play(first);
  // The guest's shot is sent and fired; the guest goes silent before the shot rests.
  while (!first.session.canShoot()) game.play(first);
  game.passTime(5);
  const ShotChoice c = chooseShot(first.mirror.position(), 0, first.random, Game::search());
  ASSERT_TRUE(first.session.shoot(c.disk, c.x, c.y));
  game.deliver();
  ASSERT_TRUE(game.hostMatch.state().moving);
  for (int k = 0; k < 3; ++k) game.host->tick();
  first.wire.closed = true;  // a cable pulled: the guest hears nothing and says nothing

  const std::uint64_t held = game.hostMatch.stateHash();
  game.passTime(net::kDropAfterMs + 10);
  EXPECT_EQ(game.wire.news.back().rfind("left: ", 0), 0u) << game.wire.news.back();
  EXPECT_TRUE(game.host->holding());
  EXPECT_FALSE(game.host->tick());
  EXPECT_FALSE(game.host->shoot(1, 100, 100));
  EXPECT_EQ(game.hostMatch.stateHash(), held);

  // The stale shot sent again on the new connection is dropped; play goes on.
  Guest& again = first;
  game.reconnect(again);
  ASSERT_TRUE(again.session.welcomed());
  EXPECT_EQ(game.wire.news.back(), "rejoined Guest");
  EXPECT_EQ(again.mirror.stateHash(), held);
  game.host->received(again.id, net::shotFrame(0, c.disk, c.x, c.y));
  EXPECT_EQ(game.hostMatch.stateHash(), held);
  EXPECT_EQ(game.wire.closed.count(again.id), 0u);
  for (int round = 0; round < 20000 && game.wire.records.empty(); ++round) game.play(again);
  ASSERT_EQ(game.wire.records.size(), 1u);
  ASSERT_EQ(again.wire.records.size(), 1u);
  EXPECT_EQ(again.wire.records[0].lines, game.wire.records[0].lines);
  EXPECT_EQ(again.session.corrections(), 0);
}

TEST(NetMatch, ALeaverIsNamedWithItsOwnReasonAndANewcomerIsNoReturner) {
  Game game(2);
  Guest& first = game.join(0);
  for (int round = 0; round < 4; ++round) game.play(first);
  first.session.leave("chose to leave");
  game.deliver();
  EXPECT_EQ(game.wire.news.back(), "left: Guest left: chose to leave");
  // Another player taking the free seat is new to the game.
  game.guests.push_back(std::make_unique<Guest>(50, kCode, 0, "Eve"));
  Guest& other = *game.guests.back();
  game.host->connected(other.id);
  other.session.connected();
  game.deliver();
  ASSERT_TRUE(other.session.welcomed());
  EXPECT_EQ(game.wire.news.back(), "joined Eve");
}

TEST(NetMatch, ACreatorPlaysSideZeroFromTheStart) {
  Match mirror;
  GuestWire wire;
  net::GuestOptions options{"", "Creator", false, 0, MatchOptions{}};
  const net::GuestSession creator(mirror, options, wire);
  EXPECT_EQ(creator.side(), 0);  // its name goes in side 0's band before the server answers
  options.create.reset();
  EXPECT_EQ(net::GuestSession(mirror, options, wire).side(), 1);
}

// Frames the host has sent to connection `id`, read back as messages.
std::vector<net::Message> sentTo(const std::deque<std::string>& frames) {
  std::vector<net::Message> messages;
  for (const std::string& frame : frames) {
    std::string fault;
    if (auto m = net::parseMessage(frame, net::Sender::kHost, fault)) messages.push_back(std::move(*m));
  }
  return messages;
}

// A dropped seat stays its player's: a stranger who knows the code (and a
// forged secret) neither takes it nor acknowledges the record kept for it;
// its player comes back with the secret and gets the record once.
TEST(NetSeats, AStrangerWithTheCodeCannotTakeADroppedSeatNorItsRecord) {
  Game game(0);
  Guest& owner = game.join(0);
  const std::string secret = owner.session.secret();
  EXPECT_EQ(secret.size(), 2 * net::kSecretBytes);
  EXPECT_EQ(secret.find_first_not_of("0123456789abcdef"), std::string::npos);
  // The host keeps only a digest.
  EXPECT_EQ(game.host->saved().find(secret), std::string::npos);
  EXPECT_NE(game.host->saved().find(net::secretDigest(secret)), std::string::npos);
  // The owner's last shot ends the match while its connection is already gone.
  game.lose = [](const std::string& frame) { return frame.find(R"("t":"got")") != std::string::npos; };
  for (int round = 0; round < 20000 && game.wire.records.empty(); ++round) game.play(owner);
  ASSERT_EQ(game.wire.records.size(), 1u);
  owner.wire.closed = true;
  game.passTime(net::kDropAfterMs + 10);
  EXPECT_TRUE(game.host->holding());

  struct Theft {
    const char* what;
    std::string frame;
    const char* answer;  // in the refusal or the close
  };
  const std::string forged(2 * net::kSecretBytes, 'a');
  const Theft thefts[] = {
      {"the code alone", net::joinFrame(kCode, "Thief", false, 0), "that side is taken"},
      {"the code and the side", net::joinFrame(kCode, "Thief", false, 0, 1), "that side is taken"},
      {"a forged secret", net::joinFrame(kCode, "Thief", false, 0, 1, forged), "wrong secret"},
      {"the secret for the host's side", net::joinFrame(kCode, "Thief", false, 0, 0, secret), "wrong secret"},
      {"a receipt without a seat", net::gotFrame(1), "a message before the join"},
  };
  net::ConnectionId thief = 500;
  for (const Theft& t : thefts) {
    SCOPED_TRACE(t.what);
    ++thief;
    game.host->connected(thief);
    game.host->received(thief, t.frame);
    std::string answer = game.wire.closed[thief];
    for (const net::Message& m : sentTo(game.wire.out[thief])) {
      EXPECT_NE(m.type, net::Message::kWelcome);
      EXPECT_FALSE(m.record.has_value());
      if (m.type == net::Message::kRefused) answer += m.reason;
    }
    EXPECT_NE(answer.find(t.answer), std::string::npos) << answer;
    EXPECT_TRUE(game.host->holding());
  }
  // Wrong secrets count as wrong codes: the fifth closes the connection.
  const net::ConnectionId guesser = 600;
  game.host->connected(guesser);
  for (int k = 0; k < net::kMostWrongCodes; ++k) {
    game.passTime(net::kWrongCodePauseMs);
    game.host->received(guesser, net::joinFrame(kCode, "Thief", false, 0, 1, std::string(32, "0123456789"[k])));
  }
  EXPECT_NE(game.wire.closed[guesser].find("5 wrong codes"), std::string::npos) << game.wire.closed[guesser];

  game.lose = nullptr;
  game.reconnect(owner);
  ASSERT_TRUE(owner.session.welcomed());
  EXPECT_EQ(owner.session.secret(), secret);  // the seat keeps its secret
  EXPECT_EQ(game.wire.news.back(), "rejoined Guest");
  EXPECT_EQ(owner.wire.records.size(), 1u);  // taken once, before the drop, and acknowledged now
  for (int round = 0; round < 20 && !game.host->canShoot() && !owner.session.canShoot(); ++round) game.play(owner);
  EXPECT_FALSE(game.host->holding());
}

// The owner coming back before its old connection is noticed gone takes its
// seat over; a player who said goodbye gives the seat up to the next with the code.
TEST(NetSeats, TheOwnerReplacesItsOldConnectionAndAGoodbyeFreesTheSeat) {
  Game game(0);
  Guest& owner = game.join(0);
  const net::ConnectionId old = owner.id;
  game.reconnect(owner);
  ASSERT_TRUE(owner.session.welcomed());
  EXPECT_NE(game.wire.closed[old].find("joined again on another connection"), std::string::npos);
  EXPECT_EQ(game.host->sideOf(owner.id), 1);

  owner.session.leave("chose to leave");
  game.deliver();
  Guest& next = game.join(0);
  ASSERT_TRUE(next.session.welcomed());
  EXPECT_NE(next.session.secret(), owner.session.secret());
  // An older client, which sends no secret, joins a free seat all the same.
  Game older(0);
  older.host->connected(1);
  older.host->received(1, net::joinFrame(kCode, "Old", false, 0));
  const std::vector<net::Message> sent = sentTo(older.wire.out[1]);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0].type, net::Message::kWelcome);
  EXPECT_EQ(sent[0].secret.size(), 2 * net::kSecretBytes);
}

TEST(NetSeats, SecretDigestsAreSha256) {
  EXPECT_EQ(net::secretDigest(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(net::secretDigest("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(net::secretDigest("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_NE(net::newSeatSecret(), net::newSeatSecret());
}

// A guest writes only the record of a match end its own board reached, as it
// would write it itself: a record right after the welcome, or one whose
// winner, names or final state differ from what it saw, is refused and counted.
TEST(NetMatch, AGuestWritesOnlyARecordOfTheEndItSaw) {
  {
    Game game(0);
    Guest& g = game.join(0);
    g.session.received(
        net::recordFrame({1, "1/1/27 | 00:00:00 | Host / Guest | The beginner: Host\r\nThe WINNER: Host\r\n", 7}));
    g.session.received(net::recordFrame({2, "|||| / | The beginner\r\n" + std::string(3000, 'x') + "\r\n", 7}));
    EXPECT_TRUE(g.wire.records.empty());
    EXPECT_EQ(g.session.recordsRefused(), 2);
    EXPECT_TRUE(g.session.welcomed());
  }
  const std::vector<std::pair<const char*, std::function<void(net::Record&)>>> forgeries = {
      {"as sent", [](net::Record&) {}},
      {"another winner",
       [](net::Record& r) {
         r.lines.replace(r.lines.find("WINNER: Comp ") + 13, 1,
                         r.lines[r.lines.find("WINNER: Comp ") + 13] == '1' ? "2" : "1");
       }},
      {"another name", [](net::Record& r) { r.lines.replace(r.lines.find("Comp 2"), 6, "Mallory"); }},
      {"another final state", [](net::Record& r) { r.hash ^= 1; }},
  };
  for (const auto& [what, forge] : forgeries) {
    SCOPED_TRACE(what);
    Game game(0);
    Guest& g = game.join(0);
    for (int round = 0; round < 20000 && game.wire.records.empty(); ++round) {
      game.shootAndRunHost(g);
      for (std::string& frame : game.wire.out[g.id]) {
        std::string fault;
        auto m = net::parseMessage(frame, net::Sender::kHost, fault);
        if (m && m->type == net::Message::kRecord) {
          forge(*m->record);
          frame = net::recordFrame(*m->record);
        }
      }
      game.deliver();
      while (g.session.animating()) g.session.tick();
      g.session.tick();
      game.deliver();
    }
    ASSERT_EQ(game.wire.records.size(), 1u);
    const bool honest = std::string(what) == "as sent";
    EXPECT_EQ(g.wire.records.size(), honest ? 1u : 0u);
    EXPECT_EQ(g.session.recordsRefused(), honest ? 0 : 1);
    if (honest) {
      EXPECT_EQ(g.wire.records[0].lines, game.wire.records[0].lines);
    }
  }
}

// What a host says reaches a terminal or a window without a control character;
// a host that only beats its heart is given up ten seconds after the join.
TEST(NetHostile, AHostsTextsAreCleanedAndAWelcomeMustCome) {
  Match mirror;
  GuestWire wire;
  net::GuestSession g(mirror, {kCode, "Guest", false, 0}, wire);
  g.connected();
  for (std::int64_t t = 1000; t < net::kWelcomeWithinMs; t += 1000) {
    g.received(net::beatFrame());
    g.timePassed(t);
  }
  EXPECT_EQ(wire.endReason, "");
  g.received(net::beatFrame());
  g.timePassed(net::kWelcomeWithinMs);
  EXPECT_EQ(wire.endReason, "no welcome from the host within 10 s");

  Game game(0);
  Guest& joined = game.join(0);
  std::string names[2] = {"Host\x1b]0;owned\x07", "Guest"};
  joined.session.received(net::welcomeFrame(1, names, joined.session.move(), game.hostMatch.state(), std::nullopt));
  EXPECT_EQ(joined.session.hostName(), "Host?]0;owned?");
  joined.session.received(
      net::byeFrame("gone\x1b[2J\xc2\x9b"
                    "31m!"));
  EXPECT_EQ(joined.wire.endReason, "the host closed the game: gone?[2J?31m!");
}

TEST(NetMatch, ARecordWhoseReceiptWasLostComesOnceMoreWithTheWelcome) {
  Game game(0);
  Guest& first = game.join(0);
  game.lose = [](const std::string& frame) { return frame.find(R"("t":"got")") != std::string::npos; };
  for (int round = 0; round < 20000 && game.wire.records.empty(); ++round) game.play(first);
  ASSERT_EQ(first.wire.records.size(), 1u);
  // The receipt was lost: the same guest session joins again on a new connection.
  first.wire.out.clear();
  game.host->disconnected(first.id);
  first.session.disconnected();
  first.session.connected();
  const net::ConnectionId id = 99;
  game.host->connected(id);
  game.host->received(id, first.wire.out.back());
  ASSERT_FALSE(game.wire.out[id].empty());
  first.session.received(game.wire.out[id].front());
  EXPECT_EQ(first.wire.records.size(), 1u);  // not written twice
  std::string fault;
  const auto got = net::parseMessage(first.wire.out.back(), net::Sender::kGuest, fault);
  ASSERT_TRUE(got) << fault;
  EXPECT_EQ(got->type, net::Message::kGot);
  EXPECT_EQ(got->match, 1);
}

TEST(NetMatch, ARecordWaitingBehindAMovingBoardIsKeptWhenTheHostLeaves) {
  Game game(0);
  Guest& g = game.join(0);
  for (int round = 0; round < 20000 && game.wire.records.empty(); ++round) {
    game.shootAndRunHost(g);
    if (game.wire.records.empty()) {
      game.deliver();
      runToRest(
          g.mirror, [&] { return g.session.animating(); }, [&] { g.session.tick(); });
      g.session.tick();
      game.deliver();
    }
  }
  ASSERT_EQ(game.wire.records.size(), 1u);
  // The host leaves at once: its last shot, rest and record reach a board that
  // has yet to play the shot out.
  game.host->leave("the host has left");
  game.deliver();
  EXPECT_TRUE(g.mirror.state().moving);
  ASSERT_EQ(g.wire.records.size(), 1u);
  EXPECT_EQ(g.wire.records[0].lines, game.wire.records[0].lines);
  EXPECT_EQ(g.wire.records[0].hash, game.wire.records[0].hash);
}

// A computer near an edge aims from off the picture: such a release point is a
// shot like any other, on either side, while one beyond reach is refused.
TEST(NetShots, AReleasePointOffThePictureIsFired) {
  Game game(4);
  Guest& g = game.join(0);
  while (!g.session.canShoot()) game.play(g);
  const int disk = 9;
  ASSERT_TRUE(g.mirror.state().disks[disk].alive);
  EXPECT_FALSE(g.session.shoot(disk, net::kHighestRelease + 1, 300));
  const std::uint64_t before = game.hostMatch.stateHash();
  ASSERT_TRUE(g.session.shoot(disk, kPictureSize + 4, 300));
  game.deliver();
  EXPECT_FALSE(game.wire.closed.count(g.id));
  EXPECT_NE(game.hostMatch.stateHash(), before);
}

// Each frame from a joined guest whose turn it is closes its connection with a
// reason and leaves the host's match as it was; the next guest plays on.
TEST(NetHostile, EveryBadMessageClosesItsConnectionAndTheMatchStaysAsItWas) {
  struct Case {
    std::string frame;
    const char* reason;
  };
  const std::string big(net::kMostMessageBytes + 1, ' ');
  const std::vector<Case> cases = {
      {"\x01\xff garbage", "not JSON"},
      {big, "over 4096"},
      {"[1,2,3]", "not a JSON object"},
      {R"({"t":"launch"})", "unknown message type"},
      {R"({"t":"welcome"})", "unknown message type"},  // a host's message from a guest
      {R"({"t":"shot","move":MOVE,"disk":3,"x":100,"y":100})", "other side's disk"},
      {R"({"t":"shot","move":MOVE,"disk":0,"x":100,"y":100})", "\"disk\" is out of range"},
      {R"({"t":"shot","move":MOVE,"disk":12,"x":922,"y":100})", "\"x\" is out of range"},
      {R"({"t":"shot","move":MOVE,"disk":12,"x":100,"y":-462})", "\"y\" is out of range"},
      {R"({"t":"shot","move":MOVE,"disk":12,"x":100.5,"y":100})", "\"x\" is not an integer"},
      {R"({"t":"shot","move":MOVE,"disk":"12","x":100,"y":100})", "\"disk\" is not an integer"},
      {R"({"t":"shot","move":MOVE,"disk":12,"x":100})", "\"y\" is missing"},
      {R"({"t":"shot","move":MOVEPLUS,"disk":12,"x":100,"y":100})", "out of turn"},
      {R"({"t":"shot","move":MOVE,"disk":12,"x":18446744073709551615,"y":100})", "\"x\" is out of range"},
      {R"({"t":"join","v":1,"code":"abcdefghjk","name":"x","comp":false,"level":0})", "second join"},
      {R"({"t":"got","match":"1"})", "not an integer"},
  };
  Game game(4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame.substr(0, 60));
    Guest& g = game.join(0);
    ASSERT_TRUE(g.session.welcomed());
    while (!g.session.canShoot()) game.play(g);
    const std::uint64_t before = game.hostMatch.stateHash();
    std::string frame = c.frame;
    const std::int64_t held = g.session.move();
    for (const auto& [key, value] : {std::pair<std::string, std::int64_t>{"MOVEPLUS", held + 1}, {"MOVE", held}}) {
      for (std::size_t at; (at = frame.find(key)) != std::string::npos;) {
        frame.replace(at, key.size(), std::to_string(value));
      }
    }
    game.host->received(g.id, frame);
    game.deliver();
    ASSERT_EQ(game.wire.closed.count(g.id), 1u);
    EXPECT_NE(game.wire.closed[g.id].find(c.reason), std::string::npos) << game.wire.closed[g.id];
    EXPECT_NE(g.wire.endReason.find(c.reason), std::string::npos) << g.wire.endReason;  // the guest reads why
    EXPECT_EQ(game.hostMatch.stateHash(), before);
    EXPECT_TRUE(game.host->holding());
  }
  Guest& last = game.join(0);
  for (int round = 0; round < 20000 && game.wire.records.empty(); ++round) game.play(last);
  EXPECT_EQ(game.wire.records.size(), 1u);
}

TEST(NetHostile, WrongCodesArePausedAndTheFifthCloses) {
  Game game(0);
  Guest& g = game.join(0, "zzzzzzzzzz");
  EXPECT_EQ(g.wire.refusals, std::vector<std::string>{"wrong code"});
  EXPECT_FALSE(g.session.welcomed());
  const std::string wrong = net::joinFrame("zzzzz-zzzzz", "x", false, 0);
  for (int attempt = 2; attempt <= 4; ++attempt) {
    game.passTime(net::kWrongCodePauseMs);
    game.host->received(g.id, wrong);
    game.deliver();
    EXPECT_EQ(game.wire.closed.count(g.id), 0u);
  }
  game.passTime(net::kWrongCodePauseMs);
  game.host->received(g.id, wrong);
  game.deliver();
  EXPECT_NE(game.wire.closed[g.id].find("5 wrong codes"), std::string::npos);

  // A second try within the pause closes the connection, even with the right code.
  Guest& hasty = game.join(0, "zzzzzzzzzz");
  game.host->received(hasty.id, net::joinFrame(kCode, "x", false, 0));
  game.deliver();
  EXPECT_NE(game.wire.closed[hasty.id].find("within a second"), std::string::npos);

  // The code is read as a person types it; a second joiner is turned away while the first plays.
  Guest& right = game.join(0, "ABCDE-FGHJK");
  EXPECT_TRUE(right.session.welcomed());
  Guest& second = game.join(0);
  // Side 0 of a hosted game is its host's.
  game.host->connected(77);
  game.host->received(77, net::joinFrame(kCode, "x", false, 0, 0));
  EXPECT_NE(game.wire.closed[77].find("that side is taken"), std::string::npos);
  EXPECT_NE(game.wire.closed[second.id].find("that side is taken"), std::string::npos);
  EXPECT_TRUE(right.session.welcomed());
  EXPECT_FALSE(game.host->holding());
}

TEST(NetHostile, AFloodAndASilentConnectionAreClosed) {
  Game game(0);
  Guest& g = game.join(0);
  for (int k = 0; k <= net::kMostMessagesPerSecond; ++k) game.host->received(g.id, net::beatFrame());
  game.deliver();
  EXPECT_NE(game.wire.closed[g.id].find("messages a second"), std::string::npos);

  Guest& quiet = game.join(0);
  game.passTime(net::kDropAfterMs / 2);
  EXPECT_EQ(game.wire.closed.count(quiet.id), 0u);  // heartbeats keep it open
  quiet.wire.closed = true;                         // and now nothing more comes from it
  game.passTime(net::kDropAfterMs + 10);
  EXPECT_NE(game.wire.closed[quiet.id].find("nothing heard"), std::string::npos);
}

TEST(NetMessages, RealsAndHashesCrossTheWireBitForBit) {
  MatchState s;
  Generator random;
  random.seed(3);
  for (int i = 1; i <= kDisks; ++i) {
    s.disks[i].x = 65.0L + random.Random(1000000) / 3.0L;
    s.disks[i].y = 0x1.fffffffffffffffep-16383L * i;  // denormal and tiny
    s.disks[i].speed = 7.2L / 3.0L;
    s.disks[i].angle = -3.14159265358979323846264L / (i + 1);
    s.disks[i].alive = i % 3 != 0;
  }
  s.generator.seed(0xfedcba9876543210ULL);
  for (int k = 0; k < 3; ++k) s.generator.Random(5);
  std::string fault;
  const std::string frame = net::restFrame(5, s, 0xffffffffffffffffULL);
  const auto m = net::parseMessage(frame, net::Sender::kHost, fault);
  ASSERT_TRUE(m) << fault;
  EXPECT_EQ(m->hash, 0xffffffffffffffffULL);
  Match a, b;
  a.setState(s);
  b.setState(m->state);
  EXPECT_EQ(a.stateHash(), b.stateHash());
  EXPECT_EQ(m->state.generator.draws(), s.generator.draws());
  char secret[17];
  std::snprintf(secret, sizeof secret, "%016llx", static_cast<unsigned long long>(s.generator.saved().state));
  EXPECT_EQ(frame.find(secret), std::string::npos);  // the generator's state stays with the host
}

// A rest's frame and a kept game write the state's text straight out: it must
// be the very JSON the welcome builds as a tree, in the same order of keys.
TEST(NetMessages, RestsAndKeptGamesWriteTheStateAsTheWelcomeDoes) {
  using nlohmann::json;
  MatchState moving;
  moving.disks[4].speed = 3.5L;
  moving.disks[4].angle = -0.25L;
  moving.moving = true;
  moving.shotSteps = 17;
  moving.skill[0] = -4;
  moving.skill[1] = 14;
  moving.row[0] = 3;
  MatchState won;
  won.outcome.kind = MatchOutcome::kMatchWon;
  won.outcome.winner = 1;
  won.battlelost[0] = 16;
  won.turn = 1;
  won.beginner = 1;
  won.rndfactor = 1000;
  won.rndcomponly = true;
  won.comp[1] = true;
  won.generator.seed(42);
  won.generator.Random(9);
  const std::string names[2] = {"Ann \"A\"", "Bo\\b"};
  for (const MatchState& s : {MatchState{}, moving, won}) {
    const std::string rest = net::restFrame(12, s, 0x0123456789abcdefULL);
    EXPECT_EQ(json::parse(rest).dump(), rest);
    EXPECT_EQ(json::parse(rest)["state"], json::parse(net::welcomeFrame(0, names, 12, s, std::nullopt))["state"]);
  }
  Game game(3, -2, true);
  Guest& g = game.join(0);
  for (int round = 0; round < 50; ++round) game.play(g);
  for (const std::string& saved : {game.host->saved(), game.host->saved("abcdefghjk")}) {
    EXPECT_EQ(json::parse(saved).dump(), saved);
    EXPECT_EQ(json::parse(saved)["state"],
              json::parse(net::welcomeFrame(0, names, 0, game.hostMatch.state(), std::nullopt))["state"]);
  }
  EXPECT_EQ(net::watchCodeIn(game.host->saved("abcdefghjk")), "abcdefghjk");
}

TEST(NetMessages, JoinCodesAreTypedAsShown) {
  std::random_device device;
  const std::string code = net::newJoinCode(device);
  EXPECT_EQ(code.size(), 10u);
  EXPECT_EQ(net::normalJoinCode(net::shownJoinCode(code)), code);
  EXPECT_EQ(net::normalJoinCode(" ABCDE fghjk "), "abcdefghjk");
  for (const char* bad : {"abcdefghj", "abcdefghjkm", "abcdefghjl", "abcdefghj0", ""}) {
    EXPECT_FALSE(net::normalJoinCode(bad)) << bad;
  }
  EXPECT_NE(net::newJoinCode(device), code);
}

// ---- served games: both players remote, through the server's rooms ----------

struct RoomWire : net::RoomEvents {
  std::map<net::ConnectionId, std::deque<std::string>> out;
  std::map<net::ConnectionId, std::string> closed;
  std::vector<std::string> lines;
  std::string everySent;  // every frame to anyone, for what must never be sent
  std::function<void(const std::string&)> onSend;
  std::vector<std::string> storeFaults;
  std::vector<net::ConnectionId> tookSeatsBack;
  int sentSinceDelivery = 0;  // the server plays a shot out inside one call: a broken rule would send for ever
  void send(net::ConnectionId id, const std::string& frame) override {
    countFrame(sentSinceDelivery, frame);
    out[id].push_back(frame);
    everySent += std::to_string(id) + " " + frame + "\n";
    if (onSend) onSend(frame);
  }
  void storeFailed(const std::string& fault) override { storeFaults.push_back(fault); }
  void seatTakenBack(net::ConnectionId id) override { tookSeatsBack.push_back(id); }
  void close(net::ConnectionId id, const std::string& reason) override { closed[id] = reason; }
  void gameEvent(const std::string& line) override { lines.push_back(line); }
};

// A served player: its mirror, its session, its computer's generator and its connection now.
struct Player {
  Match mirror;
  GuestWire wire;
  net::GuestSession session;
  Generator random;
  net::ConnectionId id = 0;
  explicit Player(net::GuestOptions options) : session(mirror, std::move(options), wire) { random.seed(11); }
};

// Players connected in memory to a server's rooms, on a clock the test moves.
class Served {
 public:
  explicit Served(net::RoomLimits limits = {}) { start(limits); }

  void start(net::RoomLimits limits) {
    rooms = std::make_unique<net::Rooms>(limits, wire);
    rooms->dateAndTime = [] { return std::array<std::string, 2>{"12/16/26", "18:00:00"}; };
    rooms->timePassed(now_);
  }

  // A creator of a game with the computer at `level`, or a joiner of `code` when there is one.
  Player& add(int level, std::optional<std::string> code = std::nullopt, int rndfactor = 3) {
    net::GuestOptions options{code.value_or(""), code ? "Joiner" : "Creator", true, level, std::nullopt};
    if (!code) {
      MatchOptions match;
      match.comp[0] = true;
      match.skill[0] = static_cast<std::int8_t>(level);
      match.rndfactor = rndfactor;
      options.create = match;
    }
    players.push_back(std::make_unique<Player>(options));
    connect(*players.back());
    return *players.back();
  }

  // A watcher of the game whose watch code is `watchCode`.
  Player& watch(const std::string& watchCode) {
    net::GuestOptions options{watchCode, "", false, 0, std::nullopt};
    options.watch = true;
    players.push_back(std::make_unique<Player>(options));
    connect(*players.back());
    return *players.back();
  }

  // The player's session on a new connection, as after a drop.
  void connect(Player& p) {
    p.id = nextId_++;
    p.wire.closed = false;
    rooms->connected(p.id);
    p.session.timePassed(now_);
    p.session.connected();
    deliver();
  }

  void deliver() {
    int frames = 0;
    wire.sentSinceDelivery = 0;
    for (bool moved = true; moved;) {
      moved = false;
      for (auto& p : players) {
        while (!p->wire.out.empty()) {
          const std::string frame = p->wire.out.front();
          p->wire.out.pop_front();
          countFrame(frames, frame);
          if (wire.closed.count(p->id) == 0) rooms->received(p->id, frame);
          moved = true;
        }
        std::deque<std::string>& in = wire.out[p->id];
        while (!in.empty()) {
          const std::string frame = in.front();
          in.pop_front();
          countFrame(frames, frame);
          if (!p->wire.closed) p->session.received(frame);
          moved = true;
        }
        if (wire.closed.count(p->id) != 0 && !p->wire.closed) {
          p->wire.closed = true;
          p->session.disconnected();
        }
        if (p->wire.closed && wire.closed.count(p->id) == 0) {
          wire.closed[p->id] = "closed by the player";
          moved = true;  // the other player may hear of it
          rooms->disconnected(p->id);
        }
      }
    }
  }

  void passTime(std::int64_t ms) {
    now_ += ms;
    rooms->timePassed(now_);
    for (auto& p : players) p->session.timePassed(now_);
    deliver();
  }

  // One round: each player whose turn it is shoots with its computer, and every board comes to rest.
  void play() {
    rounds.next(players.front()->mirror);
    passTime(5);
    for (auto& p : players) {
      if (!p->session.canShoot()) continue;
      SearchOptions options = Game::search();
      options.rules = p->mirror.rules();
      const ShotChoice c =
          chooseShot(p->mirror.position(), p->mirror.state().skill[p->session.side()], p->random, options);
      ASSERT_TRUE(p->session.shoot(c.disk, c.x, c.y));
      deliver();
    }
    for (auto& p : players) {
      runToRest(
          p->mirror, [&] { return p->session.animating(); }, [&] { p->session.tick(); });
      p->session.tick();
    }
    deliver();
  }

  void playUntilRecords(std::size_t records, Player& a, Player& b) {
    for (int round = 0; round < 20000 && (a.wire.records.size() < records || b.wire.records.size() < records);
         ++round) {
      play();
    }
  }

  RoomWire wire;
  std::unique_ptr<net::Rooms> rooms;
  std::vector<std::unique_ptr<Player>> players;
  RoundCount rounds;

 private:
  net::ConnectionId nextId_ = 1;
  std::int64_t now_ = 0;
};

TEST(NetRooms, ACreatedGameIsJoinedByItsCodeAndBothPlayersGetEveryRecord) {
  Served server;
  Player& creator = server.add(-2);
  ASSERT_EQ(creator.wire.code.size(), 10u);
  EXPECT_TRUE(creator.session.welcomed());
  EXPECT_EQ(creator.session.side(), 0);
  EXPECT_TRUE(creator.session.alone());
  EXPECT_FALSE(creator.session.canShoot());  // nobody to play yet
  Player& joiner = server.add(0, net::shownJoinCode(creator.wire.code));
  ASSERT_TRUE(joiner.session.welcomed());
  EXPECT_EQ(joiner.session.side(), 1);
  EXPECT_FALSE(creator.session.alone());
  EXPECT_EQ(creator.session.hostName(), "Joiner");
  EXPECT_EQ(joiner.session.hostName(), "Creator");
  server.playUntilRecords(2, creator, joiner);
  ASSERT_EQ(creator.wire.records.size(), 2u);
  ASSERT_EQ(joiner.wire.records.size(), 2u);
  for (std::size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(creator.wire.records[k].lines, joiner.wire.records[k].lines);
    EXPECT_EQ(creator.wire.records[k].hash, joiner.wire.records[k].hash);
  }
  EXPECT_EQ(creator.wire.records[0].lines.rfind("12/16/26 | 18:00:00 | Comp 1 l:-2 / Comp 2 l:0 | The beginner: ", 0),
            0u);
  EXPECT_EQ(creator.session.corrections(), 0);
  EXPECT_EQ(joiner.session.corrections(), 0);
  ASSERT_GE(server.wire.lines.size(), 3u);
  EXPECT_EQ(server.wire.lines[0], "created " + creator.wire.code + ": Creator");
  EXPECT_EQ(server.wire.lines[1], "joined " + creator.wire.code + ": Joiner");
  EXPECT_EQ(server.wire.lines[2].rfind("ended " + creator.wire.code + " match 1: The WINNER: Comp ", 0), 0u);
  EXPECT_TRUE(server.wire.closed.empty());
}

TEST(NetRooms, ADroppedPlayerTakesBackItsSeatAndATakenSideIsRefused) {
  for (const int dropped : {0, 1}) {
    SCOPED_TRACE(dropped);
    Served server;
    Player& creator = server.add(-2);
    Player& joiner = server.add(-3, creator.wire.code);
    for (int round = 0; round < 8; ++round) server.play();
    // While both seats are held, a join for either is turned away.
    for (const int side : {0, 1}) {
      server.rooms->connected(90 + side);
      server.rooms->received(90 + side, net::joinFrame(creator.wire.code, "x", false, 0, side));
      EXPECT_NE(server.wire.closed[90 + side].find("that side is taken"), std::string::npos);
    }
    Player& gone = dropped == 0 ? creator : joiner;
    Player& other = dropped == 0 ? joiner : creator;
    while (!other.session.canShoot()) server.play();
    gone.wire.closed = true;
    server.deliver();
    // The other player hears that it waits alone, and may not shoot meanwhile.
    EXPECT_TRUE(other.session.alone());
    EXPECT_FALSE(other.session.canShoot());
    EXPECT_EQ(other.session.hostName(), dropped == 0 ? "Creator" : "Joiner");
    // The match holds: a shot already on its way is dropped, and asked for again once the other is back.
    const std::uint64_t held = other.mirror.stateHash();
    int disk = 1;
    while (sideOfDisk(disk) != other.session.side() || !other.mirror.state().disks[disk].alive) ++disk;
    server.rooms->received(other.id, net::shotFrame(other.session.move(), disk, 200, 200));
    server.deliver();
    EXPECT_EQ(other.mirror.stateHash(), held);
    // The dropped seat is its player's: a stranger with the code, or with the other seat's secret, is turned away.
    server.rooms->connected(95);
    server.rooms->received(95, net::joinFrame(creator.wire.code, "x", false, 0));
    EXPECT_NE(server.wire.closed[95].find("that side is taken"), std::string::npos);
    server.rooms->connected(96);
    server.rooms->received(96, net::joinFrame(creator.wire.code, "x", false, 0, dropped, other.session.secret()));
    EXPECT_EQ(sentTo(server.wire.out[96]).back().reason, "wrong secret for that side");
    // Each secret went to its own player's connection alone, once.
    for (const Player* p : {&creator, &joiner}) {
      const std::string& text = server.wire.everySent;
      const std::size_t at = text.find(p->session.secret());
      ASSERT_NE(at, std::string::npos);
      EXPECT_EQ(text.find(p->session.secret(), at + 1), std::string::npos);
      const std::size_t line = text.rfind('\n', at) + 1;
      EXPECT_EQ(text.substr(line, text.find(' ', line) - line), std::to_string(p == &creator ? 1 : 2));
    }
    server.connect(gone);
    ASSERT_TRUE(gone.session.welcomed());
    EXPECT_EQ(gone.session.side(), dropped);
    EXPECT_EQ(gone.mirror.stateHash(), other.mirror.stateHash());
    EXPECT_FALSE(other.session.alone());
    EXPECT_TRUE(other.session.canShoot());
    server.playUntilRecords(1, creator, joiner);
    ASSERT_EQ(creator.wire.records.size(), 1u);
    ASSERT_EQ(joiner.wire.records.size(), 1u);
    EXPECT_EQ(creator.wire.records[0].lines, joiner.wire.records[0].lines);
  }
}

// A store in memory: what a crash leaves is what it holds at that moment.
struct MemoryStore final : net::GameStore {
  std::map<std::string, std::string> games;
  std::vector<net::StoredGame> extra;  // loaded as well: lines kept under other names
  std::vector<std::string> asideReasons;
  int failing = 0;  // the next so many writes fail
  int writes = 0;
  std::string why;
  std::function<void(const std::string&)> onKeep;  // sees each game's line as it is kept
  std::vector<net::StoredGame> load() override {
    std::vector<net::StoredGame> all = extra;
    for (const auto& [code, line] : games) all.push_back({code, line, 0});
    return all;
  }
  bool keep(const std::string& code, const std::string& line) override {
    if (failing > 0) {
      --failing;
      why = "cannot write " + code + ": No space left on device";
      return false;
    }
    ++writes;
    games[code] = line;
    if (onKeep) onKeep(line);
    return true;
  }
  bool forget(const std::string& code) override { return games.erase(code) > 0 || true; }
  void setAside(const net::StoredGame& game, const std::string& reason) override {
    asideReasons.push_back(game.name + ": " + reason);
  }
  const std::string& fault() const override { return why; }
};

// The match of a kept line, as a restarted server would take it back.
std::uint64_t keptHash(const std::string& line) {
  Match match;
  struct : net::HostEvents {
    void send(net::ConnectionId, const std::string&) override {}
    void close(net::ConnectionId, const std::string&) override {}
  } quiet;
  net::HostSession session(match, {}, quiet);
  std::string fault;
  EXPECT_TRUE(session.restore(line.substr(line.find(' ') + 1), fault)) << fault;
  return match.stateHash();
}

// Crash-only: each change of a game is in the store before any frame of it
// leaves, so a server killed between any two calls comes back with every game
// where its players last saw it rest, and with the records not yet acknowledged.
TEST(NetRooms, EveryChangeIsKeptBeforeAnyoneHearsOfIt) {
  Served server;
  MemoryStore store;
  std::vector<std::string> faults;
  server.rooms->keepIn(store, faults);
  Player& creator = server.add(-2);
  Player& joiner = server.add(-3, creator.wire.code);
  const std::string code = creator.wire.code;
  // Whenever a rest leaves for a player, the store already holds that rest.
  std::size_t restsChecked = 0;
  server.wire.onSend = [&](const std::string& frame) {
    std::string fault;
    const auto m = net::parseMessage(frame, net::Sender::kHost, fault);
    if (!m || m->type != net::Message::kRest) return;
    ASSERT_EQ(store.games.count(code), 1u);
    // A battle's end sets the next one up in the same call: the store may hold that later rest already.
    const std::string& line = store.games[code];
    const std::int64_t keptMove = nlohmann::json::parse(line.substr(line.find(' ') + 1))["move"];
    EXPECT_GE(keptMove, m->move);
    if (keptMove == m->move) {
      EXPECT_EQ(keptHash(line), m->hash);
      ++restsChecked;
    }
  };
  server.playUntilRecords(1, creator, joiner);
  ASSERT_EQ(creator.wire.records.size(), 1u);
  EXPECT_GT(restsChecked, 20u);
  EXPECT_TRUE(faults.empty());

  // The server dies now: a new one on the same store has the game, and both
  // players rejoin to where they stood and play the next match to the same record.
  server.wire.onSend = nullptr;
  const std::uint64_t stood = creator.mirror.stateHash();
  server.start({});
  server.rooms->keepIn(store, faults);
  EXPECT_TRUE(faults.empty());
  EXPECT_EQ(server.rooms->games(), 1u);
  creator.wire.closed = joiner.wire.closed = true;
  server.deliver();
  for (Player* p : {&creator, &joiner}) {
    p->session.disconnected();
    server.connect(*p);
    ASSERT_TRUE(p->session.welcomed());
    EXPECT_EQ(p->mirror.stateHash(), stood);
  }
  server.playUntilRecords(2, creator, joiner);
  ASSERT_EQ(creator.wire.records.size(), 2u);
  ASSERT_EQ(joiner.wire.records.size(), 2u);
  EXPECT_EQ(creator.wire.records[1].lines, joiner.wire.records[1].lines);
}

// A failed write is reported at once and tried again at the next change; the game goes on.
TEST(NetRooms, AStoreThatFailsIsReportedAndCaughtUp) {
  Served server;
  MemoryStore store;
  std::vector<std::string> faults;
  server.rooms->keepIn(store, faults);
  Player& creator = server.add(-2);
  Player& joiner = server.add(-3, creator.wire.code);
  store.failing = 3;
  for (int round = 0; round < 6; ++round) server.play();
  EXPECT_EQ(server.wire.storeFaults,
            std::vector<std::string>(3, "cannot write " + creator.wire.code + ": No space left on device"));
  EXPECT_EQ(keptHash(store.games[creator.wire.code]), creator.mirror.stateHash());
  EXPECT_TRUE(joiner.session.welcomed());
}

// What cannot be a game is refused line by line with the reason and set
// aside; every other game comes back.
TEST(NetRooms, ImpossibleGamesAreSetAsideWithTheirReasons) {
  Served server;
  MemoryStore store;
  std::vector<std::string> faults;
  server.rooms->keepIn(store, faults);
  Player& creator = server.add(-2);
  server.add(-3, creator.wire.code);
  for (int round = 0; round < 4; ++round) server.play();
  const std::string good = store.games[creator.wire.code];
  nlohmann::json game = nlohmann::json::parse(good.substr(good.find(' ') + 1));
  const auto variant = [&](const std::function<void(nlohmann::json&)>& change) {
    nlohmann::json g = game;
    g["code"] = "zzzzzzzzzz";
    change(g);
    return "0 " + g.dump();
  };
  const std::pair<std::string, const char*> bad[] = {
      {variant([](nlohmann::json& g) { g["move"] = std::int64_t{1} << 50; }), "\"move\" is out of range"},
      {variant([](nlohmann::json& g) {
         const int turn = g["state"]["turn"];
         for (int k = 0; k < 8; ++k) g["state"]["disks"][turn * 8 + k][4] = false;
       }),
       "the side to move has no disk on the board while the match goes on"},
      {variant([](nlohmann::json& g) { g["state"]["row"][0] = 0; }), "a line off the board while the match goes on"},
      {variant([](nlohmann::json& g) { g["owners"][0] = "not a digest"; }), "\"owners\" is not 64 hexadecimal digits"},
      {"12 {\"code\":\"abcdefghjk\"}", "\"names\" is missing"},
      {"not a game", "no idle time before the game"},
  };
  MemoryStore damaged = store;
  for (std::size_t k = 0; k < std::size(bad); ++k)
    damaged.extra.push_back({"line " + std::to_string(k + 1), bad[k].first, 0});
  server.start({});
  faults.clear();
  server.rooms->keepIn(damaged, faults);
  EXPECT_EQ(server.rooms->games(), 1u);
  ASSERT_EQ(faults.size(), std::size(bad));
  ASSERT_EQ(damaged.asideReasons, faults);
  for (std::size_t k = 0; k < std::size(bad); ++k) {
    EXPECT_EQ(faults[k], "line " + std::to_string(k + 1) + ": " + bad[k].second);
  }
}

TEST(NetRooms, SavedGamesComeBackWhereTheyStoodAfterARestart) {
  Served server;
  Player& creator = server.add(-2);
  Player& joiner = server.add(-3, creator.wire.code);
  Player& waiting = server.add(1);  // a game nobody has joined yet
  for (int round = 0; round < 30; ++round) server.play();
  const std::uint64_t stood = joiner.mirror.stateHash();
  const std::string saved = server.rooms->saved();

  // The server stops; a new one reads the games back and the players rejoin with their codes.
  server.start({});
  std::vector<std::string> faults;
  server.rooms->restore(saved + "12 {\"code\":\"abcdefghjk\"}\nno game\n", faults);
  EXPECT_EQ(server.rooms->games(), 2u);
  ASSERT_EQ(faults.size(), 2u);
  EXPECT_EQ(faults[0], "line 3: \"names\" is missing");
  EXPECT_EQ(faults[1], "line 4: no idle time before the game");
  EXPECT_EQ(server.rooms->saved(), saved);
  creator.wire.closed = joiner.wire.closed = waiting.wire.closed = true;
  server.deliver();
  for (Player* p : {&creator, &joiner, &waiting}) {
    p->session.disconnected();
    server.connect(*p);
    ASSERT_TRUE(p->session.welcomed());
  }
  EXPECT_EQ(joiner.mirror.stateHash(), stood);
  EXPECT_EQ(creator.mirror.stateHash(), stood);
  server.playUntilRecords(1, creator, joiner);
  ASSERT_EQ(creator.wire.records.size(), 1u);
  ASSERT_EQ(joiner.wire.records.size(), 1u);
  EXPECT_EQ(creator.wire.records[0].lines, joiner.wire.records[0].lines);
  Player& late = server.add(0, waiting.wire.code);
  EXPECT_TRUE(late.session.welcomed());
}

// A restart takes every game back at once: were their heartbeats to go out
// together, every beat interval would bring one burst of frames to every player.
TEST(NetRooms, GamesReadBackTogetherBeatSpreadOverTheInterval) {
  Served server;
  constexpr int kGames = 40;
  std::vector<Player*> creators;
  for (int i = 0; i < kGames; ++i) creators.push_back(&server.add(0));
  const std::string saved = server.rooms->saved();
  server.start({});
  std::vector<std::string> faults;
  server.rooms->restore(saved, faults);
  ASSERT_EQ(server.rooms->games(), std::size_t{kGames});
  for (Player* p : creators) {
    p->wire.closed = true;
    p->session.disconnected();
    server.connect(*p);
    ASSERT_TRUE(p->session.welcomed());
  }
  int beats = 0;
  server.wire.onSend = [&](const std::string& frame) { beats += frame == net::beatFrame(); };
  constexpr std::int64_t kTick = 100;  // the server's
  int most = 0, all = 0;
  for (std::int64_t t = 0; t < 2 * net::kBeatMs; t += kTick) {
    beats = 0;
    server.passTime(kTick);
    most = std::max(most, beats);
    all += beats;
  }
  // Each game beats once an interval, and a tick carries its share of the games' beats.
  EXPECT_EQ(all, 2 * kGames);
  EXPECT_LE(most, kGames * kTick / net::kBeatMs + 1);
}

TEST(NetRooms, TheLobbyKeepsItsLimits) {
  net::RoomLimits limits;
  limits.mostGames = 2;
  limits.idleMs = 60000;
  Served server(limits);
  Player& first = server.add(0);
  server.add(0);
  Player& third = server.add(0);
  EXPECT_FALSE(third.session.welcomed());
  EXPECT_EQ(third.wire.endReason, "the host did not let you in: the server holds too many games");

  // Wrong codes are refused with a pause, and the fifth closes, as at a hosted game.
  Player& guesser = server.add(0, std::string("zzzzzzzzzz"));
  EXPECT_EQ(guesser.wire.refusals, std::vector<std::string>{"wrong code"});
  for (int attempt = 2; attempt <= 5; ++attempt) {
    server.passTime(net::kWrongCodePauseMs);
    server.rooms->received(guesser.id, net::joinFrame("zzzzzzzzzz", "x", false, 0));
  }
  EXPECT_NE(server.wire.closed[guesser.id].find("5 wrong codes"), std::string::npos);
  const std::pair<std::string, const char*> lobbyFaults[] = {
      {"garbage", "not JSON"},
      {net::shotFrame(0, 9, 1, 1), "a message before the join"},
      {R"({"t":"create","v":2,"name":"x","comp":false,"level":0,"rnd":0,"rndcomponly":false,"randomfirst":true})",
       "protocol version 2"},
      {R"({"t":"create","v":1,"name":"x","comp":false,"level":0,"rnd":9,"rndcomponly":false,"randomfirst":true})",
       "\"rnd\" is out of range"},
  };
  for (const auto& [frame, reason] : lobbyFaults) {
    server.rooms->connected(80);
    server.rooms->received(80, frame);
    EXPECT_NE(server.wire.closed[80].find(reason), std::string::npos) << frame;
    server.wire.closed.erase(80);
  }

  // A game untouched for the idle time is removed and its players told.
  for (std::int64_t t = 0; t <= limits.idleMs; t += net::kBeatMs) server.passTime(net::kBeatMs);
  EXPECT_EQ(server.rooms->games(), 0u);
  EXPECT_NE(first.wire.endReason.find("nobody played for 1 minutes"), std::string::npos) << first.wire.endReason;
  EXPECT_EQ(server.wire.lines.back().rfind("ended ", 0), 0u);

  // An address creates at most so many games; a game removed counts no more.
  limits.mostGames = 10;
  limits.mostGamesPerAddress = 1;
  server.start(limits);
  for (const net::ConnectionId id : {70, 71, 72}) {
    server.rooms->connected(id, id == 72 ? "192.0.2.2" : "192.0.2.1");
    server.rooms->received(id, net::createFrame("x", {}));
  }
  EXPECT_NE(server.wire.closed[71].find("too many games created from your address"), std::string::npos);
  EXPECT_EQ(server.wire.closed.count(70) + server.wire.closed.count(72), 0u);
  EXPECT_EQ(server.rooms->games(), 2u);
  for (std::int64_t t = 0; t <= limits.idleMs; t += net::kBeatMs) server.passTime(net::kBeatMs);
  ASSERT_EQ(server.rooms->games(), 0u);
  server.rooms->connected(73, "192.0.2.1");
  server.rooms->received(73, net::createFrame("x", {}));
  EXPECT_EQ(server.wire.closed.count(73), 0u) << server.wire.closed[73];
  EXPECT_EQ(server.rooms->games(), 1u);

  // A connection that neither creates nor joins is closed after five seconds, heartbeats or not.
  server.rooms->connected(74, "192.0.2.3");
  for (std::int64_t t = 0; t < net::kLobbyMs; t += 1000) {
    server.rooms->received(74, net::beatFrame());
    server.passTime(1000);
  }
  EXPECT_EQ(server.wire.closed.count(74), 0u);
  server.passTime(1);
  EXPECT_EQ(server.wire.closed[74], "no create or join within 5 s");
}

TEST(NetRooms, NetworkPrefixesAreTheSlash24AndTheSlash64) {
  const std::pair<const char*, const char*> cases[] = {
      {"192.0.2.77", "192.0.2.0/24"},
      {"127.0.3.1", "127.0.3.0/24"},
      {"::ffff:198.51.100.9", "198.51.100.0/24"},
      {"2001:db8:1:2:3:4:5:6", "2001:db8:1:2::/64"},
      {"2001:db8::1", "2001:db8:0:0::/64"},
      {"not an address", "not an address"},
  };
  for (const auto& [address, prefix] : cases) EXPECT_EQ(net::networkPrefix(address), prefix) << address;
}

// A guess at a code, at a join code or at a watch code in turn.
std::string guess(int k) {
  return k % 2 == 0 ? net::joinFrame("zzzzzzzzzz", "x", false, 0) : net::watchFrame("zzzzzzzzzz");
}

// Many addresses of one network fill neither the games nor the guesses of the
// server: they count together, and another network plays on.
TEST(NetRooms, OneNetworkCannotFillTheServer) {
  net::RoomLimits limits;
  limits.mostGames = 100;
  limits.mostGamesPerAddress = 4;
  limits.mostGamesPerPrefix = 10;
  Served server(limits);
  net::ConnectionId id = 100;
  int created = 0;
  std::string refusal;
  for (int address = 1; address <= 10; ++address) {
    for (int k = 0; k < 4; ++k, ++id) {
      server.rooms->connected(id, "192.0.2." + std::to_string(address));
      server.rooms->received(id, net::createFrame("x", {}));
      if (server.wire.closed.count(id) == 0) {
        ++created;
      } else {
        refusal = server.wire.closed[id];
      }
    }
  }
  EXPECT_EQ(created, 10);
  EXPECT_EQ(refusal, "too many games created from your network");
  server.rooms->connected(++id, "198.51.100.1");
  server.rooms->received(id, net::createFrame("x", {}));
  EXPECT_EQ(server.wire.closed.count(id), 0u);

  // Guesses: a network has a few, then none until time gives it more; right codes from it wait too.
  // A watch code is guessed at as a join code is, from the same allowance.
  Player& creator = server.add(0);
  int refused = 0;
  for (int k = 0; k < 2 * net::kWrongCodesPerPrefix; ++k) {
    server.rooms->connected(++id, "203.0.113." + std::to_string(k));
    server.rooms->received(id, guess(k));
    if (!sentTo(server.wire.out[id]).empty() && sentTo(server.wire.out[id])[0].type == net::Message::kRefused)
      ++refused;
  }
  EXPECT_EQ(refused, net::kWrongCodesPerPrefix);
  EXPECT_NE(server.wire.closed[id].find("too many wrong codes from your network"), std::string::npos);
  server.rooms->connected(++id, "203.0.113.200");
  server.rooms->received(id, net::joinFrame(creator.wire.code, "x", false, 0));
  EXPECT_NE(server.wire.closed[id].find("too many wrong codes from your network"), std::string::npos);
  server.rooms->connected(++id, "203.0.113.203");
  server.rooms->received(id, net::watchFrame(creator.session.watchCode()));
  EXPECT_NE(server.wire.closed[id].find("too many wrong codes from your network"), std::string::npos);
  // The seat's own player comes back all the same, with its secret.
  creator.wire.closed = true;
  server.deliver();
  creator.session.disconnected();
  server.connect(creator);  // from no address: a network of its own
  server.rooms->connected(++id, "203.0.113.201");
  server.rooms->received(id, net::joinFrame(creator.wire.code, "Creator", true, 0, 0, creator.session.secret()));
  EXPECT_EQ(server.wire.closed.count(id), 0u) << server.wire.closed[id];
  server.passTime(net::kWrongCodeEveryMs);
  server.rooms->connected(++id, "203.0.113.202");
  server.rooms->received(id, net::joinFrame("zzzzzzzzzz", "x", false, 0));
  ASSERT_FALSE(sentTo(server.wire.out[id]).empty());
  EXPECT_EQ(sentTo(server.wire.out[id])[0].type, net::Message::kRefused);
}

// Over the whole server, guesses from many networks run out as well.
TEST(NetRooms, TheServersGuessesRunOutAcrossNetworks) {
  Served server;
  net::ConnectionId id = 100;
  int refused = 0;
  for (int k = 0; k < 2 * net::kWrongCodesAtOnce; ++k) {
    server.rooms->connected(++id, "10." + std::to_string(k / 256) + "." + std::to_string(k % 256) + ".1");
    server.rooms->received(id, guess(k));
    const auto sent = sentTo(server.wire.out[id]);
    if (!sent.empty() && sent[0].type == net::Message::kRefused) ++refused;
  }
  EXPECT_EQ(refused, net::kWrongCodesAtOnce);
  EXPECT_NE(server.wire.closed[id].find("too many wrong codes at this server"), std::string::npos);
  server.passTime(1000);
  refused = 0;
  for (int k = 0; k < 2 * net::kWrongCodesPerSecond; ++k) {
    server.rooms->connected(++id, "10.200." + std::to_string(k) + ".1");
    server.rooms->received(id, guess(k));
    const auto sent = sentTo(server.wire.out[id]);
    if (!sent.empty() && sent[0].type == net::Message::kRefused) ++refused;
  }
  EXPECT_EQ(refused, net::kWrongCodesPerSecond);
}

// A connection taken over a limit is kept only for a player taking its seat
// back with the secret: any other first message closes it with the limit's reason.
TEST(NetRooms, AConnectionOverALimitOnlyTakesItsSeatBack) {
  Served server;
  Player& creator = server.add(0);
  Player& joiner = server.add(0, creator.wire.code);
  ASSERT_FALSE(joiner.session.secret().empty());
  const std::string over = "too many connections from your network";
  const std::string frames[] = {
      net::beatFrame(),
      net::createFrame("x", {}),
      net::joinFrame(creator.wire.code, "x", false, 0),
      net::joinFrame(creator.wire.code, "x", false, 0, 1, std::string(32, 'a')),
      net::watchFrame(creator.session.watchCode()),
      net::shotFrame(0, 1, 1, 1),
  };
  net::ConnectionId id = 100;
  for (const std::string& frame : frames) {
    server.rooms->connected(++id, "192.0.2.1");
    server.rooms->onlyRejoins(id, over);
    server.rooms->received(id, frame);
    EXPECT_EQ(server.wire.closed[id], over) << frame;
  }
  // The joiner drops and comes back over the limit with its seat's secret.
  joiner.wire.closed = true;
  server.deliver();
  joiner.session.disconnected();
  joiner.id = ++id;
  joiner.wire.closed = false;
  server.rooms->connected(joiner.id, "192.0.2.1");
  server.rooms->onlyRejoins(joiner.id, over);
  joiner.session.timePassed(0);
  joiner.session.connected();
  server.deliver();
  EXPECT_EQ(server.wire.closed.count(joiner.id), 0u) << server.wire.closed[joiner.id];
  EXPECT_EQ(server.wire.tookSeatsBack, std::vector<net::ConnectionId>{joiner.id});
  EXPECT_FALSE(joiner.session.alone());
  // One that says nothing has its place for a moment only.
  server.rooms->connected(++id, "192.0.2.1");
  server.rooms->onlyRejoins(id, over);
  server.passTime(net::kRejoinWithinMs / 2);
  EXPECT_EQ(server.wire.closed.count(id), 0u);
  server.passTime(net::kRejoinWithinMs);
  EXPECT_EQ(server.wire.closed[id], over);
}

// A game whose creator left before anyone joined is gone within minutes, and
// one read back after a restart with nobody in it too.
TEST(NetRooms, AGameLeftBeforeAnyoneJoinedExpires) {
  Served server;
  Player& left = server.add(0);
  Player& stays = server.add(0);
  left.session.leave("chose to leave");
  server.deliver();
  for (std::int64_t t = 0; t < net::kAbandonedMs; t += net::kBeatMs) server.passTime(net::kBeatMs);
  EXPECT_EQ(server.rooms->games(), 2u);
  for (std::int64_t t = 0; t < 2 * net::kBeatMs; t += net::kBeatMs) server.passTime(net::kBeatMs);
  EXPECT_EQ(server.rooms->games(), 1u);
  EXPECT_TRUE(stays.session.welcomed());
  EXPECT_EQ(server.wire.lines.back(), "ended " + left.wire.code + ": its creator left before anyone joined");
}

// ---- the rules of the protocol, each where a peer would break it ------------

TEST(NetMessages, NamesAndRecordLinesAreBoundedAsSent) {
  const std::string longest(net::kMostNameBytes, 'n');
  const auto record = [](const std::string& lines) { return net::recordFrame({1, lines, 7}); };
  const struct {
    std::string frame;
    net::Sender sender;
    const char* fault;  // empty when the frame is taken
  } cases[] = {
      {net::joinFrame(kCode, longest, false, 0), net::Sender::kGuest, ""},
      {net::joinFrame(kCode, longest + "n", false, 0), net::Sender::kGuest, "\"name\""},
      {net::createFrame(longest, {}), net::Sender::kGuest, ""},
      {net::createFrame(longest + "n", {}), net::Sender::kGuest, "\"name\""},
      {record("one\r\ntwo\r\n"), net::Sender::kHost, ""},
      {record("one\r\n"), net::Sender::kHost, "not two lines"},
      {record("one\r\ntwo\r\nthree\r\n"), net::Sender::kHost, "not two lines"},
      {record("one\r\ntwo"), net::Sender::kHost, "not two lines"},
      {record("o\tne\r\ntwo\r\n"), net::Sender::kHost, "control character"},
      {record("one\x7f\r\ntwo\r\n"), net::Sender::kHost, "control character"},
  };
  for (const auto& c : cases) {
    std::string fault;
    const bool taken = net::parseMessage(c.frame, c.sender, fault).has_value();
    EXPECT_EQ(taken, *c.fault == '\0') << c.frame << ": " << fault;
    EXPECT_NE(fault.find(c.fault), std::string::npos) << c.frame << ": " << fault;
  }
}

// The largest frame either end ever sends, a welcome with everything at its
// widest, fits in a message, and a message in the connection's frame limit.
TEST(NetMessages, TheWidestWelcomeFitsInAMessageAndAFrame) {
  const std::string name(net::kMostNameBytes, '"');  // each written as two characters
  const std::string names[2] = {name, name};
  MatchState state;
  const Real widest = -std::numeric_limits<Real>::min() * (1 + std::numeric_limits<Real>::epsilon());
  for (int i = 1; i <= kDisks; ++i) state.disks[i] = {widest, widest, -widest, widest, true};
  for (int side = 0; side < 2; ++side) {
    state.shotlost[side] = state.battlelost[side] = std::numeric_limits<std::int32_t>::max();
    state.skill[side] = -4;
  }
  state.shotSteps = std::numeric_limits<int>::max();
  const std::array<std::string, 2> when = {std::string(32, '9'), std::string(32, '9')};
  const net::Record record{std::numeric_limits<int>::max(), net::historyRecord(state, names, 1, when),
                           ~std::uint64_t{0}};
  const std::string frame = net::welcomeFrame(1, names, std::numeric_limits<std::int64_t>::max(), state, record, true,
                                              std::string(2 * net::kSecretBytes, 'f'));
  EXPECT_LE(frame.size(), net::kMostMessageBytes) << frame;
  EXPECT_LE(net::kMostMessageBytes, net::kMostFrameBytes);
}

// A saved game read back is the game saved: its options and the record a
// player has yet to receive; the receipt then takes the record away.
TEST(NetSaved, AHostedGameComesBackWithItsOptionsAndTheRecordNotYetReceived) {
  Game game(3, -2, true);
  Guest& g = game.join(0);
  game.lose = [](const std::string& frame) { return frame.find(R"("t":"got")") != std::string::npos; };
  for (int round = 0; round < 20000 && game.wire.records.empty(); ++round) game.play(g);
  ASSERT_EQ(game.wire.records.size(), 1u);
  const std::string saved = game.host->saved();
  EXPECT_NE(saved.find(R"("rndcomponly":true)"), std::string::npos) << saved;
  EXPECT_NE(saved.find(R"("randomfirst":true)"), std::string::npos) << saved;
  EXPECT_NE(saved.find(game.wire.records[0].lines.substr(0, 20)), std::string::npos) << saved;
  Match again;
  HostWire wire;
  net::HostSession restored(again, {}, wire);
  std::string fault;
  ASSERT_TRUE(restored.restore(saved, fault)) << fault;
  EXPECT_EQ(restored.saved(), saved);

  game.lose = nullptr;
  game.host->received(g.id, net::gotFrame(1));
  EXPECT_EQ(game.host->saved().find(game.wire.records[0].lines.substr(0, 20)), std::string::npos);
}

TEST(NetHostile, AJoinAndShotsTheRulesForbidAreTurnedAway) {
  // A join in another version of the protocol.
  {
    Game game(0);
    game.host->connected(50);
    game.host->received(50, R"({"t":"join","v":2,"code":"abcdefghjk","name":"x","comp":false,"level":0})");
    EXPECT_NE(game.wire.closed[50].find("protocol version 2 is not spoken here"), std::string::npos);
  }
  // The right code too soon after a wrong one.
  {
    Game game(0);
    Guest& g = game.join(0, "zzzzzzzzzz");
    game.passTime(net::kWrongCodePauseMs - 1);
    game.host->received(g.id, net::joinFrame(kCode, "x", false, 0));
    EXPECT_NE(game.wire.closed[g.id].find("within a second"), std::string::npos);
  }
  // A shot of the guest's own disk when the host is to move, one for a rest to
  // come, and one of a disk the board no longer holds.
  const struct {
    const char* what;
    const char* reason;
  } shots[] = {{"the host to move", "out of turn"}, {"a later rest", "out of turn"}, {"a gone disk", "off the board"}};
  for (const auto& c : shots) {
    SCOPED_TRACE(c.what);
    Game game(0);
    Guest& g = game.join(0);
    while (!g.session.canShoot()) game.play(g);
    std::int64_t move = g.session.move();
    if (std::string(c.what) == "the host to move") {
      const ShotChoice choice = chooseShot(g.mirror.position(), 0, g.random, Game::search());
      ASSERT_TRUE(g.session.shoot(choice.disk, choice.x, choice.y));
      game.deliver();
      runToRest(
          game.hostMatch, [&] { return game.hostMatch.state().moving; }, [&] { game.host->tick(); });
      game.deliver();
      ASSERT_EQ(game.hostMatch.state().turn, 0);
      move = game.host->move();
    } else if (std::string(c.what) == "a later rest") {
      ++move;
    } else {
      Position p = game.hostMatch.position();
      p.disks[9].alive = false;
      game.hostMatch.setPosition(p);
    }
    int disk = 9;
    while (std::string(c.what) != "a gone disk" && !game.hostMatch.state().disks[disk].alive) ++disk;
    const std::uint64_t before = game.hostMatch.stateHash();
    game.host->received(g.id, net::shotFrame(move, disk, 200, 300));
    EXPECT_NE(game.wire.closed[g.id].find(c.reason), std::string::npos) << game.wire.closed[g.id];
    EXPECT_EQ(game.hostMatch.stateHash(), before);
  }
}

// The guest checks what the host sends against its own board, and ends the
// game on a shot or a rest the board cannot take, or on a host silent too long.
TEST(NetGuest, AShotOrARestTheBoardCannotTakeEndsTheGame) {
  const struct {
    const char* what;
    const char* reason;
  } cases[] = {{"a shot for a later rest", "cannot take"},
               {"a shot of the side not to move", "cannot take"},
               {"a rest skipped", "out of order"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Game game(0);
    Guest& g = game.join(0);
    while (!g.session.canShoot()) game.play(g);
    const std::int64_t move = g.session.move();
    const Generator::State drawn = g.mirror.generator().saved();
    const std::string what = c.what;
    const std::string frame = what == "a shot for a later rest" ? net::firedFrame(move + 1, 9, 5, 1, drawn)
                              : what == "a shot of the side not to move"
                                  ? net::firedFrame(move, 1, 5, 1, drawn)
                                  : net::restFrame(move + 2, g.mirror.state(), g.mirror.stateHash());
    g.session.received(frame);
    EXPECT_NE(g.wire.endReason.find(c.reason), std::string::npos) << g.wire.endReason;
    EXPECT_FALSE(g.mirror.state().moving);
  }
}

TEST(NetGuest, AHostSilentForTenSecondsIsLeft) {
  Game game(0);
  Guest& g = game.join(0);  // heard at time 0
  g.session.timePassed(net::kDropAfterMs);
  EXPECT_EQ(g.wire.endReason, "");
  g.session.timePassed(net::kDropAfterMs + 1);
  EXPECT_EQ(g.wire.endReason, "nothing heard from the host for 10 s");
}

// ---- watchers: the game live, seated nowhere -------------------------------------

TEST(NetWatch, AWatcherSeesEveryRestAndRecordThePlayersSeeAndTakesNoSeat) {
  Served server;
  server.rooms->servesPage = true;
  Player& creator = server.add(-2);
  const std::string watchCode = creator.session.watchCode();
  ASSERT_EQ(watchCode.size(), 10u);
  EXPECT_NE(watchCode, creator.wire.code);
  EXPECT_TRUE(creator.session.servesPage());
  Player& joiner = server.add(-3, creator.wire.code);
  for (int round = 0; round < 10; ++round) server.play();

  // One arrives mid-match: the board as it rests, both names, and how many watch told to the players.
  Player& watcher = server.watch(net::shownJoinCode(watchCode));
  ASSERT_TRUE(watcher.session.welcomed());
  EXPECT_TRUE(watcher.session.watching());
  EXPECT_EQ(watcher.session.side(), -1);
  EXPECT_EQ(watcher.session.name(0), "Creator");
  EXPECT_EQ(watcher.session.name(1), "Joiner");
  EXPECT_EQ(watcher.mirror.stateHash(), creator.mirror.stateHash());
  EXPECT_EQ(creator.session.watchers(), 1);
  EXPECT_EQ(joiner.session.watchers(), 1);
  EXPECT_EQ(joiner.wire.watcherCounts, std::vector<int>{1});
  EXPECT_EQ(server.rooms->watchers(), 1u);
  server.playUntilRecords(1, creator, joiner);
  for (int round = 0; round < 4; ++round) server.play();
  while (watcher.session.animating()) watcher.session.tick();
  watcher.session.tick();
  EXPECT_FALSE(watcher.session.canShoot());
  EXPECT_EQ(watcher.session.move(), creator.session.move());
  EXPECT_EQ(watcher.mirror.stateHash(), creator.mirror.stateHash());
  EXPECT_EQ(watcher.session.corrections(), 0);
  EXPECT_GT(watcher.session.restsCompared(), 0);
  ASSERT_EQ(watcher.wire.records.size(), 1u);
  EXPECT_EQ(watcher.wire.records[0].lines, creator.wire.records[0].lines);
  EXPECT_EQ(watcher.wire.records[0].hash, creator.wire.records[0].hash);
  EXPECT_FALSE(watcher.session.shoot(1, 200, 200));

  // A watch link gives no way into a seat: its code joins nothing, and a watcher that sends a shot or a join is closed.
  server.rooms->connected(90);
  server.rooms->received(90, net::joinFrame(watchCode, "x", false, 0, 1));
  EXPECT_EQ(server.wire.out[90].back(), net::refusedFrame("wrong code"));
  server.rooms->received(watcher.id, net::shotFrame(watcher.session.move(), 1, 200, 200));
  EXPECT_NE(server.wire.closed[watcher.id].find("a watcher takes no seat"), std::string::npos);
  server.deliver();
  EXPECT_EQ(creator.session.watchers(), 0);
  EXPECT_EQ(creator.wire.watcherCounts, (std::vector<int>{1, 0}));
  EXPECT_EQ(server.rooms->watchers(), 0u);
  Player& again = server.watch(watchCode);
  server.rooms->received(again.id, net::joinFrame(creator.wire.code, "x", false, 0, 1));
  EXPECT_NE(server.wire.closed[again.id].find("a watcher takes no seat"), std::string::npos);
  // A join code is no watch code.
  Player& wrong = server.watch(creator.wire.code);
  EXPECT_FALSE(wrong.session.welcomed());
  EXPECT_EQ(wrong.wire.refusals, std::vector<std::string>{"wrong code"});
}

// A watcher nobody hears from is let go after the time a silent player is, and counted no more;
// one whose heartbeats come stays.
TEST(NetWatch, ASilentWatcherIsLetGo) {
  Served server;
  Player& creator = server.add(-2);
  Player& beating = server.watch(creator.session.watchCode());
  server.rooms->connected(91);
  server.rooms->received(91, net::watchFrame(creator.session.watchCode()));
  ASSERT_EQ(server.rooms->watchers(), 2u);
  for (std::int64_t t = 0; t < net::kDropAfterMs; t += 1000) server.passTime(1000);
  EXPECT_EQ(server.wire.closed.count(91), 0u);
  server.passTime(1000);
  EXPECT_EQ(server.wire.closed[91], "nothing heard for 10 s");
  EXPECT_EQ(server.rooms->watchers(), 1u);
  EXPECT_TRUE(beating.session.watching());
  EXPECT_FALSE(beating.wire.closed);
}

TEST(NetWatch, WatchersAreBoundedAndTheirCodeOutlastsARestart) {
  net::RoomLimits limits;
  limits.mostWatchersPerGame = 2;
  limits.mostWatchers = 3;
  Served server(limits);
  Player& one = server.add(-2);
  Player& two = server.add(-2);
  for (int k = 0; k < 2; ++k) EXPECT_TRUE(server.watch(one.session.watchCode()).session.welcomed());
  Player& third = server.watch(one.session.watchCode());
  EXPECT_EQ(third.wire.endReason, "the host did not let you in: the game has 2 watchers, as many as it takes");
  EXPECT_TRUE(server.watch(two.session.watchCode()).session.welcomed());
  Player& over = server.watch(two.session.watchCode());
  EXPECT_EQ(over.wire.endReason, "the host did not let you in: the server holds too many watchers");
  EXPECT_EQ(server.rooms->watchers(), 3u);
  EXPECT_EQ(one.session.watchers(), 2);

  const std::string saved = server.rooms->saved();
  server.start(limits);
  std::vector<std::string> faults;
  server.rooms->restore(saved, faults);
  EXPECT_TRUE(faults.empty());
  EXPECT_EQ(server.rooms->saved(), saved);
  EXPECT_TRUE(server.watch(one.session.watchCode()).session.welcomed());
}

}  // namespace

using net::Held;
using Helds = std::vector<Held>;

TEST(NetHeld, AHostAndItsGuestHearEachOthersPauseAndOptionsAgainAfterARejoin) {
  Game game(0);
  Guest& guest = game.join();
  ASSERT_TRUE(guest.session.welcomed());
  guest.session.hold(Held::kPaused);
  guest.session.hold(Held::kPaused);  // no change, nothing sent
  game.deliver();
  game.host->hold(Held::kOptions);
  game.deliver();
  EXPECT_EQ(game.wire.held, Helds{Held::kPaused});
  EXPECT_EQ(guest.wire.held, Helds{Held::kOptions});

  // Both still held across a drop: each hears the other's again after the rejoin.
  game.wire.closed[guest.id] = "dropped";
  game.deliver();
  game.reconnect(guest);
  ASSERT_TRUE(guest.session.welcomed());
  EXPECT_EQ(game.wire.held, (Helds{Held::kPaused, Held::kPaused}));
  EXPECT_EQ(guest.wire.held, (Helds{Held::kOptions, Held::kOptions}));

  // The heartbeats say it while it holds; going on is said once.
  game.passTime(net::kBeatMs);
  EXPECT_EQ(game.wire.held.size(), 2u);
  guest.session.hold(Held::kNothing);
  game.host->hold(Held::kNothing);
  game.deliver();
  EXPECT_EQ(game.wire.held.back(), Held::kNothing);
  EXPECT_EQ(guest.wire.held.back(), Held::kNothing);
  EXPECT_TRUE(game.wire.closed.count(guest.id) == 0);
}

TEST(NetHeld, AServerTellsTheOtherPlayerAndReadsPastWhatItDoesNotKnow) {
  Served server;
  Player& creator = server.add(-2);
  Player& joiner = server.add(0, net::shownJoinCode(creator.wire.code));
  ASSERT_TRUE(joiner.session.welcomed());
  creator.session.hold(Held::kPaused);
  server.deliver();
  EXPECT_EQ(joiner.wire.held, Helds{Held::kPaused});
  EXPECT_EQ(joiner.session.otherHeld(), Held::kPaused);
  EXPECT_TRUE(creator.wire.held.empty());

  // A beat from an end before holds, a count of watchers, and a value of a later
  // version change nothing and close nobody.
  for (const char* frame : {R"({"t":"beat"})", R"({"t":"beat","held":"asleep"})"}) {
    server.rooms->received(creator.id, frame);
    server.deliver();
  }
  server.watch(creator.session.watchCode());
  EXPECT_EQ(joiner.wire.held, Helds{Held::kPaused});
  EXPECT_TRUE(server.wire.closed.empty());

  creator.session.hold(Held::kNothing);
  server.deliver();
  EXPECT_EQ(joiner.wire.held, (Helds{Held::kPaused, Held::kNothing}));
  // The plain heartbeat keeps its bytes, for ends that read it as before.
  EXPECT_EQ(net::beatFrame(), R"({"t":"beat"})");
  EXPECT_EQ(net::beatFrame(-1, Held::kOptions), R"({"held":"options","t":"beat"})");
}
