// A network game's rejoining, on the player's side that every front end shares.
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "match/texts.h"
#include "play/play.h"

namespace {

// The attempts a dropped guest makes over its minute when no attempt is ever
// welcomed, with the jitter fixed at `jitter`, seen every 100 ms.
std::vector<std::int64_t> attemptsUnanswered(double jitter, std::int64_t* gaveUpAt = nullptr) {
  play::Rejoining rejoining([jitter] { return jitter; });
  std::vector<std::int64_t> attempts;
  rejoining.dropped(1000);
  for (std::int64_t now = 1000; now <= 1000 + 2 * play::kRejoinForMs; now += 100) {
    const play::Rejoining::Step step = rejoining.due(now);
    if (step == play::Rejoining::Step::kAttempt) attempts.push_back(now - 1000);
    if (step == play::Rejoining::Step::kGiveUp) {
      if (gaveUpAt) *gaveUpAt = now - 1000;
      break;
    }
  }
  return attempts;
}

TEST(RejoinSchedule, BacksOffFromTwoSecondsDoublingWithinTheMinute) {
  std::int64_t gaveUpAt = -1;
  // At once, then 2, 4, 8 and 16 s later, 16 s the longest wait.
  EXPECT_EQ(attemptsUnanswered(0.0, &gaveUpAt), (std::vector<std::int64_t>{0, 2000, 6000, 14000, 30000, 46000}));
  EXPECT_EQ(gaveUpAt, play::kRejoinForMs);
  // The jitter lengthens each wait by up to half; the minute still ends the rejoining.
  EXPECT_EQ(attemptsUnanswered(0.5, &gaveUpAt), (std::vector<std::int64_t>{0, 2500, 7500, 17500, 37500, 57500}));
  EXPECT_EQ(gaveUpAt, play::kRejoinForMs);
}

TEST(RejoinSchedule, AWelcomeThatDropsAtOnceKeepsTheMinuteAndTheWaits) {
  play::Rejoining rejoining([] { return 0.0; });
  rejoining.dropped(0);
  ASSERT_EQ(rejoining.due(0), play::Rejoining::Step::kAttempt);
  // Welcomed, and dropped again a moment later: the next attempt waits its 2 s.
  rejoining.welcomed(100);
  rejoining.timePassed(200);
  rejoining.dropped(200);
  EXPECT_EQ(rejoining.due(1900), play::Rejoining::Step::kWait);
  EXPECT_EQ(rejoining.due(2000), play::Rejoining::Step::kAttempt);
  // A host that always does so is given up a minute after the first drop.
  for (std::int64_t now = 2100; now < play::kRejoinForMs; now += 100) {
    rejoining.welcomed(now);
    rejoining.dropped(now);
    ASSERT_NE(rejoining.due(now), play::Rejoining::Step::kGiveUp) << now;
  }
  rejoining.welcomed(play::kRejoinForMs - 50);
  rejoining.dropped(play::kRejoinForMs - 50);
  EXPECT_EQ(rejoining.due(play::kRejoinForMs), play::Rejoining::Step::kGiveUp);
}

TEST(RejoinSchedule, AConnectionHeldTenSecondsEndsTheRejoining) {
  play::Rejoining rejoining([] { return 0.0; });
  rejoining.dropped(0);
  rejoining.due(0);
  rejoining.welcomed(50000);
  rejoining.timePassed(50000 + play::kRejoinHeldAfterMs - 1);
  EXPECT_TRUE(rejoining.active());
  rejoining.timePassed(50000 + play::kRejoinHeldAfterMs);
  EXPECT_FALSE(rejoining.active());
  // The next drop starts a minute of its own, with an attempt at once.
  rejoining.dropped(70000);
  EXPECT_EQ(rejoining.due(70000), play::Rejoining::Step::kAttempt);
  EXPECT_EQ(rejoining.due(70000 + play::kRejoinForMs - 1), play::Rejoining::Step::kAttempt);
  EXPECT_EQ(rejoining.due(70000 + play::kRejoinForMs), play::Rejoining::Step::kGiveUp);
}

// One end's front end, as the tests see it: what it was told and shown, and the frames it sent.
struct Front final : play::PlayerEvents {
  std::map<net::ConnectionId, std::deque<std::string>> out;
  std::vector<net::ConnectionId> closed;
  int reconnects = 0;
  std::vector<std::string> news;  // as told, in order
  std::string shown;
  std::optional<std::string> endedWith;
  int interruptions = 0;
  void send(net::ConnectionId id, const std::string& frame) override { out[id].push_back(frame); }
  void close(net::ConnectionId id, const std::string&) override { closed.push_back(id); }
  void reconnect() override { ++reconnects; }
  void show(const std::string& message) override { shown = message; }
  void told(const std::string& line) override { news.push_back(line); }
  void interrupted() override { ++interruptions; }
  void ended(const std::string& message) override { endedWith = message; }
};

// A host and a guest, both the players' own side of the game, on an in-memory
// wire and a clock the test moves; the jitter of the guest's waits is fixed.
class Wire {
 public:
  explicit Wire(double jitter = 0.0) {
    net::HostOptions options;
    options.code = "abcdefghjk";
    options.name = "Ann";
    options.dateAndTime = [] { return std::array<std::string, 2>{"12/16/26", "18:00:00"}; };
    host.emplace(hostMatch, options, hostFront);
    net::GuestOptions join;
    join.code = "abcdefghjk";
    join.name = "Bob";
    guest.emplace(guestMatch, join, guestFront, now, [jitter] { return jitter; });
    connect();
    settle();
  }

  // What the host does with a connection: take it, take none (gone), welcome it and drop it at once, or refuse
  // its join and close it.
  enum class Host { kListens, kGone, kWelcomesAndDrops, kRefusesAndCloses } hostIs = Host::kListens;

  // The host starts again on another game, which knows nothing of this one.
  void hostAnotherGame() {
    net::HostOptions options;
    options.code = "mnpqrstuvw";
    options.name = "Ann";
    host.reset();
    host.emplace(hostMatch, options, hostFront);
  }

  void connect() {
    ++attempts;
    if (hostIs == Host::kGone) {
      guest->failed("cannot connect");
      return;
    }
    connection = nextId++;
    host->connected(connection);
    guest->connected(0);
    deliver();
  }
  void cut() {
    if (connection == 0) return;
    const net::ConnectionId gone = connection;
    connection = 0;
    host->disconnected(gone);
    guest->disconnected(0);
  }
  // Carries every frame and close both ways until nothing is left.
  void deliver() {
    for (bool moved = true; moved && connection != 0;) {
      moved = false;
      while (connection != 0 && !guestFront.out[0].empty()) {
        const std::string frame = guestFront.out[0].front();
        guestFront.out[0].pop_front();
        host->received(connection, frame);
        moved = true;
      }
      while (connection != 0 && !hostFront.out[connection].empty()) {
        const std::string frame = hostFront.out[connection].front();
        hostFront.out[connection].pop_front();
        guest->received(0, frame);
        moved = true;
        if (hostIs == Host::kWelcomesAndDrops && frame.find("\"welcome\"") != std::string::npos) cut();
        if (hostIs == Host::kRefusesAndCloses && frame.find("\"refused\"") != std::string::npos) cut();
      }
      if (!hostFront.closed.empty() || !guestFront.closed.empty()) {
        hostFront.closed.clear();
        guestFront.closed.clear();
        cut();
      }
    }
    hostFront.out.clear();
    guestFront.out[0].clear();
  }
  // Ticks both boards until they rest (a battle's set-up moves its disks in).
  void settle() {
    for (int ticks = 0; ticks < 100000; ++ticks) {
      const bool hostMoves = hostMatch.state().moving && !host->holding();
      const bool guestMoves = guest && !guest->over() && guest->guest()->animating();
      if (!hostMoves && !guestMoves) return;
      host->tick();
      if (guestMoves) guest->tick();
      deliver();
    }
    FAIL() << "the boards do not come to rest";
  }
  // Moves the clock on by `ms`, 100 ms at a time, making each attempt the guest asks for.
  void passTime(std::int64_t ms) {
    for (const std::int64_t end = now + ms; now < end && !guestFront.endedWith;) {
      now += 100;
      host->timePassed(now);
      guest->timePassed(now);
      deliver();
      // A new attempt drops what is left of the last without a word to the guest.
      while (guestFront.reconnects > 0) {
        --guestFront.reconnects;
        if (connection != 0) host->disconnected(connection);
        connection = 0;
        connect();
      }
      settle();
    }
  }

  std::int64_t now = 0;
  Match hostMatch, guestMatch;
  Front hostFront, guestFront;
  std::optional<play::NetworkPlayer> host, guest;
  net::ConnectionId connection = 0, nextId = 1;
  int attempts = 0;
};

TEST(RejoinClient, JoinsAndTellsBothEndsWhoIsThere) {
  Wire wire;
  ASSERT_FALSE(wire.guest->holding());
  EXPECT_EQ(wire.guestFront.news, (std::vector<std::string>{"You have joined the game of Ann"}));
  EXPECT_EQ(wire.guestFront.shown, "You have joined the game of Ann. Turn of Ann");
  EXPECT_EQ(wire.hostFront.news, (std::vector<std::string>{"Bob has joined the game"}));
  EXPECT_EQ(wire.hostFront.shown, "Bob has joined the game. Your turn");
  EXPECT_EQ(wire.guest->nameOf(0), "Ann");
  EXPECT_EQ(wire.host->nameOf(1), "Bob");
  EXPECT_TRUE(wire.guest->seated());
}

// Each case drops the connection after the welcome and lets the guest win it back or give up.
TEST(RejoinClient, ADroppedGuestWinsItsSeatBackOrGivesUpAfterAMinute) {
  const struct {
    const char* name;
    Wire::Host host;
    std::int64_t waitMs;
    const char* guestShows;  // at the end
    int attempts;            // after the first connection
    std::vector<std::string> hostTold;
  } cases[] = {
      {"a host still there",
       Wire::Host::kListens,
       500,
       "Rejoined. Turn of Ann",
       1,
       {"Bob has joined the game", texts::otherLeft("Bob left: the connection closed", "abcde-fghjk"),
        "Bob has joined the game again"}},
      {"a host gone for good", Wire::Host::kGone, 2 * play::kRejoinForMs, "Could not rejoin: cannot connect.", 6, {}},
      // The first fault of each attempt says why; the close after it says less.
      {"a host that no longer knows the game",
       Wire::Host::kRefusesAndCloses,
       2 * play::kRejoinForMs,
       "Could not rejoin: the host did not let you in: wrong code.",
       6,
       {}},
      // Its welcomes do not restart the minute: six attempts, not one every moment.
      {"a host that welcomes and drops at once",
       Wire::Host::kWelcomesAndDrops,
       2 * play::kRejoinForMs,
       "Could not rejoin: the connection to the host closed.",
       6,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Wire wire;
    const std::uint64_t stood = wire.hostMatch.stateHash();
    wire.hostIs = c.host;
    if (c.host == Wire::Host::kRefusesAndCloses) wire.hostAnotherGame();
    wire.cut();
    EXPECT_TRUE(wire.guest->rejoining());
    EXPECT_EQ(wire.guestFront.shown, texts::kRejoining);
    EXPECT_EQ(wire.guestFront.interruptions, 2);  // the welcome's, then the drop's
    wire.passTime(c.waitMs);
    EXPECT_EQ(wire.attempts - 1, c.attempts);
    if (c.host == Wire::Host::kListens) {
      EXPECT_EQ(wire.guestFront.shown, c.guestShows);
      EXPECT_FALSE(wire.guest->holding());
      EXPECT_EQ(wire.guestMatch.stateHash(), stood);
      EXPECT_EQ(wire.hostFront.news, c.hostTold);
      EXPECT_EQ(wire.guestFront.news.back(), texts::kRejoined);
    } else {
      ASSERT_TRUE(wire.guestFront.endedWith.has_value());
      EXPECT_EQ(*wire.guestFront.endedWith, c.guestShows);
      EXPECT_TRUE(wire.guest->over());
      EXPECT_GE(wire.now, play::kRejoinForMs);
      EXPECT_LT(wire.now, play::kRejoinForMs + 200);
    }
  }
}

TEST(RejoinClient, TheWaitsJitterWithinHalfAgainAndNeverShorten) {
  Wire early(0.0), late(0.99);
  for (Wire* wire : {&early, &late}) {
    wire->hostIs = Wire::Host::kGone;
    wire->cut();
    wire->passTime(7000);
  }
  // At once, then 2 s later, then 4 s after that; with the jitter near its top 3 s and 6 s.
  EXPECT_EQ(early.attempts - 1, 3);
  EXPECT_EQ(late.attempts - 1, 2);
}

TEST(RejoinClient, WhatKeepsAGuestOutIsSaidInTheGamesOwnTexts) {
  // A wrong code: the host's reason, in the game's text.
  Match hostMatch, guestMatch;
  Front hostFront, guestFront;
  net::HostOptions options;
  options.code = "abcdefghjk";
  play::NetworkPlayer host(hostMatch, options, hostFront);
  net::GuestOptions join;
  join.code = "mnpqrstuvw";
  play::NetworkPlayer guest(guestMatch, join, guestFront, 0, [] { return 0.0; });
  host.connected(1);
  guest.connected(0);
  for (int k = 0; k < 4; ++k) {
    for (const std::string& frame : guestFront.out[0]) host.received(1, frame);
    guestFront.out[0].clear();
    for (const std::string& frame : hostFront.out[1]) guest.received(0, frame);
    hostFront.out[1].clear();
  }
  ASSERT_TRUE(guestFront.endedWith.has_value());
  EXPECT_EQ(*guestFront.endedWith, "The host did not let you in: wrong code");

  // Nobody there, and a connection that closes before its welcome.
  Match mirror;
  Front nowhere, closing;
  play::NetworkPlayer unreached(mirror, join, nowhere, 0, [] { return 0.0; });
  unreached.failed("cannot connect");
  EXPECT_EQ(nowhere.endedWith.value_or(""), "The network game could not start: cannot connect");
  play::NetworkPlayer closed(mirror, join, closing, 0, [] { return 0.0; });
  closed.connected(0);
  closed.closed("");
  EXPECT_EQ(closing.endedWith.value_or(""), "The network game has ended: the connection to the host closed");
}

TEST(RejoinClient, ASeatTakenBackWithItsSecretRejoinsFromItsFirstConnection) {
  Wire wire;
  const std::string secret = wire.guest->guest()->secret();
  ASSERT_EQ(secret.size(), 32u);
  wire.cut();
  // The page reloaded: a new game on the seat's secret.
  net::GuestOptions back;
  back.code = "abcdefghjk";
  back.name = "Bob";
  back.side = 1;
  back.secret = secret;
  wire.now = 50000;  // its clock need not start near 0
  wire.guest.reset();
  wire.guestFront = Front{};
  wire.guest.emplace(wire.guestMatch, back, wire.guestFront, wire.now, [] { return 0.0; });
  wire.connect();
  wire.settle();
  EXPECT_EQ(wire.guestFront.shown, "Rejoined. Turn of Ann");
  EXPECT_EQ(wire.hostFront.news.back(), "Bob has joined the game again");
  // A silent host 10 s later is a drop like any other, and the minute is the seat's own.
  wire.hostIs = Wire::Host::kGone;
  wire.passTime(2 * play::kRejoinForMs);
  EXPECT_EQ(wire.guestFront.endedWith.value_or(""), "Could not rejoin: cannot connect.");
}

// A server's rooms and two players on it, in memory.
class Served final : net::RoomEvents {
 public:
  struct Seat {
    Match mirror;
    Front front;
    std::optional<play::NetworkPlayer> player;
    net::ConnectionId id = 0;
  };

  Served() {
    rooms.dateAndTime = [] { return std::array<std::string, 2>{"12/16/26", "18:00:00"}; };
    net::GuestOptions create;
    create.name = "Ann";
    create.create = MatchOptions{};
    creator.player.emplace(creator.mirror, create, creator.front, 0, [] { return 0.0; });
    connect(creator);
  }
  void join() {
    net::GuestOptions options;
    options.code = creator.player->guest()->code();
    options.name = "Bob";
    joiner.player.emplace(joiner.mirror, options, joiner.front, now, [] { return 0.0; });
    connect(joiner);
  }
  void connect(Seat& seat) {
    seat.id = nextId++;
    rooms.connected(seat.id);
    seat.player->connected(0);
    deliver();
  }
  void cut(Seat& seat) {
    rooms.disconnected(seat.id);
    seat.id = 0;
    seat.player->disconnected(0);
    deliver();
  }
  void deliver() {
    for (bool moved = true; moved;) {
      moved = false;
      for (Seat* seat : {&creator, &joiner}) {
        if (seat->id == 0) continue;
        for (auto& out = seat->front.out[0]; !out.empty(); moved = true) {
          const std::string frame = out.front();
          out.pop_front();
          rooms.received(seat->id, frame);
        }
        for (auto& in = out_[seat->id]; !in.empty(); moved = true) {
          const std::string frame = in.front();
          in.pop_front();
          seat->player->received(0, frame);
        }
      }
    }
  }
  // The clock moves on; the players' attempts to rejoin are made only when `rejoin`.
  void passTime(std::int64_t ms, bool rejoin) {
    now += ms;
    rooms.timePassed(now);
    for (Seat* seat : {&creator, &joiner}) {
      if (!seat->player) continue;
      seat->player->timePassed(now);
      if (rejoin && seat->front.reconnects > 0) {
        seat->front.reconnects = 0;
        connect(*seat);
      }
    }
    deliver();
  }

  std::int64_t now = 0;
  Seat creator, joiner;

 private:
  void send(net::ConnectionId id, const std::string& frame) override { out_[id].push_back(frame); }
  void close(net::ConnectionId, const std::string&) override {}
  void gameEvent(const std::string&) override {}

  net::Rooms rooms{net::RoomLimits{}, *this};
  std::map<net::ConnectionId, std::deque<std::string>> out_;
  net::ConnectionId nextId = 1;
};

TEST(RejoinClient, AServedGameSaysWhoLeftAndWhoJoinedAgain) {
  Served served;
  const std::string code = net::shownJoinCode(served.creator.player->guest()->code());
  EXPECT_EQ(served.creator.front.shown,
            "You have created a network game with the code " + code + "; it begins when the other player joins");
  served.join();
  served.cut(served.joiner);
  served.passTime(100, false);
  served.passTime(100, true);
  EXPECT_EQ(served.creator.front.news,
            (std::vector<std::string>{"Bob has joined the game", texts::otherLeft("Bob left", code),
                                      "Bob has joined the game again"}));
  EXPECT_EQ(served.joiner.front.news,
            (std::vector<std::string>{"You have joined the game of Ann", texts::kRejoining, texts::kRejoined}));
  // The server draws who begins.
  EXPECT_EQ(served.creator.front.shown.rfind("Bob has joined the game again. ", 0), 0u) << served.creator.front.shown;
  EXPECT_TRUE(served.creator.player->seated());
}

}  // namespace
