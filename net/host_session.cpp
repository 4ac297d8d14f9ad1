// The host's end of a networked match.
#include <vector>

#include "net/messages.h"
#include "net/net.h"

namespace net {

HostSession::HostSession(Match& match, HostOptions options, HostEvents& events)
    : match_(match), options_(std::move(options)), events_(events) {
  names_[0] = playerName(options_.name).value_or("");
}

void HostSession::connected(ConnectionId id) {
  Connection& c = connections_[id];
  c.lastHeard = now_;
  c.secondStart = now_;
}

void HostSession::disconnected(ConnectionId id) {
  if (connections_.erase(id) == 0) return;
  if (id == guest_) {
    guest_ = 0;
    events_.left(names_[1] + " left: the connection closed");
  }
}

void HostSession::refuse(ConnectionId id, const std::string& reason) {
  // The connection is forgotten first: the transport may report its close from inside close().
  connections_.erase(id);
  if (id == guest_) {
    guest_ = 0;
    events_.left(names_[1] + " left: " + reason);
  }
  events_.send(id, errorFrame(reason));
  events_.close(id, reason);
}

void HostSession::received(ConnectionId id, std::string_view frame) {
  if (connections_.find(id) == connections_.end()) connected(id);
  Connection& c = connections_[id];
  c.lastHeard = now_;
  // A player sends a shot or two for each rest of the match, however fast two
  // computers play; a burst beyond that within one rest and one second is a flood.
  if (now_ - c.secondStart >= 1000 || c.countedMove != move_) {
    c.secondStart = now_;
    c.countedMove = move_;
    c.messages = 0;
  }
  if (++c.messages > kMostMessagesPerSecond) {
    refuse(id, "more than " + std::to_string(kMostMessagesPerSecond) + " messages a second between two rests");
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
      return;
    case Message::kBye:
    case Message::kError:
      refuse(id, "the guest left: " + m->reason);
      return;
    default:
      break;
  }
  if (id != guest_) {
    refuse(id, "a message before the join");
    return;
  }
  if (m->type == Message::kShot) {
    onShot(id, *m);
  } else if (m->type == Message::kGot) {
    if (unacknowledgedRecord_ && unacknowledgedRecord_->match == m->match) unacknowledgedRecord_.reset();
  }
}

void HostSession::onJoin(ConnectionId id, Connection& c, const Message& m) {
  if (id == guest_) {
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
  if (normalJoinCode(m.code) != options_.code) {
    if (++c.wrongCodes >= kMostWrongCodes) {
      refuse(id, std::to_string(kMostWrongCodes) + " wrong codes");
      return;
    }
    c.pausedUntil = now_ + kWrongCodePauseMs;
    events_.send(id, refusedFrame("wrong code"));
    return;
  }
  if (guest_ != 0) {
    refuse(id, "the game has its second player");
    return;
  }
  const std::optional<std::string> name = playerName(m.name);
  if (!name) {
    refuse(id, "a name with a control character");
    return;
  }
  guest_ = id;
  names_[1] = *name;
  guestComp_ = m.comp;
  guestLevel_ = static_cast<std::int8_t>(m.level);
  const bool again = started_;
  if (!started_) startMatch();
  events_.send(id, welcomeFrame(names_, move_, match_.state(), unacknowledgedRecord_));
  events_.joined(names_[1], again);
}

void HostSession::onShot(ConnectionId id, const Message& m) {
  // Sent for a rest before the one the match stands on: the guest had not yet heard of the last shot.
  if (m.move < move_) return;
  const MatchState& s = match_.state();
  if (m.move > move_ || s.moving || s.turn != 1) {
    refuse(id, "a shot out of turn");
    return;
  }
  if (sideOfDisk(m.disk) != 1) {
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
  return !holding() && started_ && !s.moving && s.turn == 0;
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
  sendToGuest(firedFrame(move_, disk, d.speed, d.angle, match_.state().generator.saved()));
  events_.fired(disk);
}

bool HostSession::tick() {
  if (holding() || !match_.state().moving) return false;
  if (!match_.tick()) return false;
  ++move_;
  sendToGuest(restFrame(move_, match_.state(), match_.stateHash()));
  if (match_.state().outcome.kind == MatchOutcome::kMatchWon) {
    const Record record{matchNumber_,
                        historyRecord(match_.state(), names_, match_.state().outcome.winner, options_.dateAndTime()),
                        match_.stateHash()};
    unacknowledgedRecord_ = record;
    sendToGuest(recordFrame(record));
    events_.matchEnded(record.match, record.lines, record.hash);
    ++matchNumber_;
    startMatch();
  }
  events_.rested();
  return true;
}

void HostSession::startMatch() {
  MatchOptions o = options_.match;
  o.comp[1] = guestComp_;
  o.skill[1] = guestLevel_;
  match_.start(o);
  started_ = true;
}

void HostSession::sendToGuest(const std::string& frame) {
  if (guest_ != 0) events_.send(guest_, frame);
}

void HostSession::timePassed(std::int64_t nowMs) {
  now_ = nowMs;
  std::vector<ConnectionId> silent;
  for (const auto& [id, c] : connections_) {
    if (now_ - c.lastHeard > kDropAfterMs) silent.push_back(id);
  }
  for (const ConnectionId id : silent) refuse(id, "nothing heard for " + std::to_string(kDropAfterMs / 1000) + " s");
  if (now_ - lastBeat_ >= kBeatMs) {
    lastBeat_ = now_;
    std::vector<ConnectionId> ids;
    for (const auto& entry : connections_) ids.push_back(entry.first);
    for (const ConnectionId id : ids) events_.send(id, beatFrame());
  }
}

void HostSession::leave(const std::string& reason) {
  std::vector<ConnectionId> ids;
  for (const auto& entry : connections_) ids.push_back(entry.first);
  connections_.clear();
  guest_ = 0;
  for (const ConnectionId id : ids) {
    events_.send(id, byeFrame(reason));
    events_.close(id, reason);
  }
}

}  // namespace net
