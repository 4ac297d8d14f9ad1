// The host's end of a networked match.
#include <vector>

#include "net/messages.h"
#include "net/net.h"

namespace net {

std::optional<std::string> Connection::heard(std::int64_t nowMs, std::int64_t move) {
  lastHeard = nowMs;
  // A player sends a shot or two for each rest of the match, however fast two
  // computers play; a burst beyond that within one rest and one second is a flood.
  if (nowMs - secondStart >= 1000 || countedMove != move) {
    secondStart = nowMs;
    countedMove = move;
    messages = 0;
  }
  if (++messages > kMostMessagesPerSecond) {
    return "more than " + std::to_string(kMostMessagesPerSecond) + " messages a second between two rests";
  }
  return std::nullopt;
}

std::optional<std::string> Connection::wrongCode(std::int64_t nowMs) {
  if (++wrongCodes >= kMostWrongCodes) return std::to_string(kMostWrongCodes) + " wrong codes";
  pausedUntil = nowMs + kWrongCodePauseMs;
  return std::nullopt;
}

HostSession::HostSession(Match& match, HostOptions options, HostEvents& events)
    : match_(match), options_(std::move(options)), events_(events) {
  names_[0] = playerName(options_.name).value_or("");
  comp_[0] = options_.match.comp[0];
  level_[0] = options_.match.skill[0];
}

void HostSession::connected(ConnectionId id) {
  Connection& c = connections_[id];
  c.lastHeard = now_;
  c.secondStart = now_;
}

int HostSession::sideOf(ConnectionId id) const {
  if (id == 0) return -1;
  if (id == seats_[0]) return 0;
  if (id == seats_[1]) return 1;
  return -1;
}

bool HostSession::holding() const { return seats_[1] == 0 || (options_.served && seats_[0] == 0); }

void HostSession::emptySeatOf(ConnectionId id, const std::string& reason, bool release) {
  const int side = sideOf(id);
  if (side < 0) return;
  seats_[side] = 0;
  held_[side] = Held::kNothing;
  if (release) owners_[side].clear();
  events_.changed();
  events_.left(names_[side] + " left: " + reason);
  // In a served game the other player hears that it now waits alone.
  if (options_.served && seats_[1 - side] != 0) welcome(1 - side);
}

void HostSession::disconnected(ConnectionId id) {
  if (connections_.erase(id) == 0) return;
  emptySeatOf(id, "the connection closed", false);
}

void HostSession::refuse(ConnectionId id, const std::string& reason) {
  // The connection is forgotten first: the transport may report its close from inside close().
  connections_.erase(id);
  emptySeatOf(id, reason, true);
  events_.send(id, errorFrame(reason));
  events_.close(id, reason);
}

void HostSession::drop(ConnectionId id, const std::string& reason) {
  connections_.erase(id);
  emptySeatOf(id, reason, false);
  events_.send(id, errorFrame(reason));
  events_.close(id, reason);
}

void HostSession::received(ConnectionId id, std::string_view frame) {
  if (connections_.find(id) == connections_.end()) connected(id);
  Connection& c = connections_[id];
  if (const std::optional<std::string> flood = c.heard(now_, move_)) {
    refuse(id, *flood);
    return;
  }
  std::string fault;
  const std::optional<Message> m = parseMessage(frame, Sender::kGuest, fault);
  if (!m) {
    refuse(id, fault);
    return;
  }
  switch (m->type) {
    case Message::kJoin:
      onJoin(id, c, *m);
      return;
    case Message::kBeat:
      if (m->held && sideOf(id) >= 0) setHeld(sideOf(id), *m->held);
      return;
    case Message::kBye:
    case Message::kError:
      // The seat's holder says why it leaves; the left event names the player before it.
      refuse(id, m->reason);
      return;
    default:
      break;
  }
  const int side = sideOf(id);
  if (side < 0) {
    refuse(id, m->type == Message::kCreate ? "a create in a game" : "a message before the join");
    return;
  }
  if (m->type == Message::kShot) {
    onShot(side, id, *m);
  } else if (m->type == Message::kGot) {
    if (unacknowledged_[side] && unacknowledged_[side]->match == m->match) {
      unacknowledged_[side].reset();
      events_.changed();
    }
  } else {
    refuse(id, "a create in a game");
  }
}

void HostSession::onJoin(ConnectionId id, Connection& c, const Message& m) {
  if (sideOf(id) >= 0) {
    refuse(id, "a second join on one connection");
    return;
  }
  if (now_ < c.pausedUntil) {
    refuse(id, "a join within a second of a wrong code");
    return;
  }
  if (m.version != kProtocolVersion) {
    refuse(id, "protocol version " + std::to_string(m.version) + " is not spoken here");
    return;
  }
  // A wrong secret counts as a wrong code: either is a guess.
  const auto guessed = [&](const char* what) {
    if (const std::optional<std::string> closing = c.wrongCode(now_)) {
      refuse(id, *closing);
    } else {
      events_.send(id, refusedFrame(what));
    }
  };
  if (normalJoinCode(m.code) != options_.code) {
    guessed("wrong code");
    return;
  }
  int side = -1;
  if (!m.secret.empty()) {
    const std::string digest = secretDigest(m.secret);
    for (const int s : {0, 1}) {
      if (!owners_[s].empty() && sameDigest(owners_[s], digest) && (m.side < 0 || m.side == s)) side = s;
    }
    // A seat nobody owns (a game saved before seats had owners) is taken as a free one.
    if (side < 0 && m.side >= 0 && freeSeat(m.side) == m.side) side = m.side;
    if (side < 0) {
      guessed("wrong secret for that side");
      return;
    }
  } else {
    side = freeSeat(m.side);
    if (side < 0) {
      refuse(id, "that side is taken");
      return;
    }
  }
  const std::optional<std::string> name = playerName(m.name);
  if (!name) {
    refuse(id, "a name with a control character");
    return;
  }
  // Only the seat's own player comes back: its owner, or one of its name after a goodbye.
  const bool again = started_ && (!owners_[side].empty() || names_[side] == *name);
  // The seat's owner is back before its old connection was noticed gone.
  if (seats_[side] != 0) drop(seats_[side], "the player joined again on another connection");
  std::string secret;
  if (owners_[side].empty()) {
    secret = newSeatSecret();
    owners_[side] = secretDigest(secret);
  }
  seats_[side] = id;
  names_[side] = *name;
  comp_[side] = m.comp;
  level_[side] = static_cast<std::int8_t>(m.level);
  // The first join of side 1 sets the match up with its player.
  if (!started_) startMatch();
  events_.changed();
  // A player waiting alone hears of the other's arrival with the whole match again.
  welcome(side, secret);
  if (seats_[1 - side] != 0) welcome(1 - side);
  events_.joined(names_[side], again);
}

void HostSession::takeCreator(ConnectionId id) {
  if (connections_.find(id) == connections_.end()) connected(id);
  seats_[0] = id;
  // Until side 1 joins the creator sees a board set up and at rest.
  match_.start(options_.match);
  while (match_.state().moving) match_.tick();
  const std::string secret = newSeatSecret();
  owners_[0] = secretDigest(secret);
  events_.changed();
  events_.send(id, createdFrame(options_.code, options_.watchCode, options_.site));
  welcome(0, secret);
}

bool HostSession::holdsSecret(std::string_view secret) const {
  const std::string digest = secretDigest(secret);
  bool held = false;
  for (const std::string& owner : owners_) held |= !owner.empty() && sameDigest(owner, digest);
  return held;
}

int HostSession::freeSeat(int wanted) const {
  const auto free = [&](int side) {
    return seats_[side] == 0 && owners_[side].empty() && (side == 1 || options_.served);
  };
  if (wanted >= 0) return free(wanted) ? wanted : -1;
  if (free(1)) return 1;
  return free(0) ? 0 : -1;
}

void HostSession::welcome(int side, const std::string& secret) {
  const bool alone = options_.served && seats_[1 - side] == 0;
  events_.send(seats_[side], welcomeFrame(side, names_, move_, match_.state(), unacknowledged_[side], alone, secret));
  // A welcome starts the other player's hold afresh: what holds it now follows.
  if (held_[1 - side] != Held::kNothing) events_.send(seats_[side], beatFrame(-1, held_[1 - side]));
}

void HostSession::onShot(int side, ConnectionId id, const Message& m) {
  // Sent for a rest before the one the match stands on: the player had not yet
  // heard of the last shot. Or sent while the other seat is empty: the match
  // holds, and the welcome that comes when the other player is back asks for it again.
  if (m.move < move_ || holding()) return;
  const MatchState& s = match_.state();
  if (m.move > move_ || s.moving || s.turn != side) {
    refuse(id, "a shot out of turn");
    return;
  }
  if (sideOfDisk(m.disk) != side) {
    refuse(id, "a shot of the other side's disk " + std::to_string(m.disk));
    return;
  }
  if (!s.disks[m.disk].alive) {
    refuse(id, "a shot of disk " + std::to_string(m.disk) + ", which is off the board");
    return;
  }
  fire(m.disk, m.x, m.y);
}

bool HostSession::canShoot() const {
  const MatchState& s = match_.state();
  return !options_.served && !holding() && started_ && !s.moving && s.turn == 0;
}

bool HostSession::shoot(int disk, int X, int Y) {
  if (!canShoot() || disk < 1 || disk > kDisks || sideOfDisk(disk) != 0 || !match_.state().disks[disk].alive ||
      !releaseInReach(X, Y)) {
    return false;
  }
  fire(disk, X, Y);
  return true;
}

void HostSession::fire(int disk, int X, int Y) {
  match_.shoot(disk, X, Y);
  const TShar& d = match_.state().disks[disk];
  sendToPlayers(firedFrame(move_, disk, d.speed, d.angle, match_.state().generator.saved()));
  events_.fired(disk);
}

bool HostSession::tick() {
  if (holding() || !match_.state().moving) return false;
  if (!match_.tick()) return false;
  ++move_;
  events_.changed();
  sendToPlayers(restFrame(move_, match_.state(), match_.stateHash()));
  if (match_.state().outcome.kind == MatchOutcome::kMatchWon) {
    const Record record{matchNumber_,
                        historyRecord(match_.state(), names_, match_.state().outcome.winner, options_.dateAndTime()),
                        match_.stateHash()};
    // The host of a hosted game writes its own record; a served game keeps it for both players.
    if (options_.served) unacknowledged_[0] = record;
    unacknowledged_[1] = record;
    sendToPlayers(recordFrame(record));
    events_.matchEnded(record.match, record.lines, record.hash);
    ++matchNumber_;
    startMatch();
  }
  events_.rested();
  return true;
}

void HostSession::startMatch() {
  MatchOptions o = options_.match;
  for (int side = 0; side < 2; ++side) {
    o.comp[side] = comp_[side];
    o.skill[side] = level_[side];
  }
  match_.start(o);
  started_ = true;
}

void HostSession::sendToPlayers(const std::string& frame) {
  for (const ConnectionId id : seats_) {
    if (id != 0) events_.send(id, frame);
  }
  events_.toPlayers(frame);
}

void HostSession::timePassed(std::int64_t nowMs) {
  now_ = nowMs;
  std::vector<ConnectionId> silent;
  for (const auto& [id, c] : connections_) {
    if (now_ - c.lastHeard > kDropAfterMs) silent.push_back(id);
  }
  for (const ConnectionId id : silent) drop(id, "nothing heard for " + std::to_string(kDropAfterMs / 1000) + " s");
  if (now_ - lastBeat_ >= kBeatMs) {
    lastBeat_ = now_;
    std::vector<ConnectionId> ids;
    for (const auto& entry : connections_) ids.push_back(entry.first);
    for (const ConnectionId id : ids) events_.send(id, beatFor(id));
  }
}

std::string HostSession::beatFor(ConnectionId id) const {
  const int side = sideOf(id);
  const Held other = side >= 0 ? held_[1 - side] : Held::kNothing;
  return other == Held::kNothing ? beatFrame() : beatFrame(-1, other);
}

void HostSession::hold(Held held) {
  if (!options_.served) setHeld(0, held);
}

void HostSession::setHeld(int side, Held held) {
  if (held_[side] == held) return;
  held_[side] = held;
  const int other = 1 - side;
  if (seats_[other] != 0) {
    events_.send(seats_[other], beatFrame(-1, held));
  } else if (other == 0 && !options_.served) {
    events_.otherHeld(held);  // the host plays side 0 here
  }
}

void HostSession::nextBeatIn(std::int64_t ms) { lastBeat_ = now_ + ms - kBeatMs; }

void HostSession::leave(const std::string& reason) {
  std::vector<ConnectionId> ids;
  for (const auto& entry : connections_) ids.push_back(entry.first);
  connections_.clear();
  seats_[0] = seats_[1] = 0;
  for (const ConnectionId id : ids) {
    events_.send(id, byeFrame(reason));
    events_.close(id, reason);
  }
}

}  // namespace net
