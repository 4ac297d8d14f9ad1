// The guest's end of a networked match: a mirror of the host's.
#include "net/messages.h"
#include "net/net.h"

namespace net {

namespace {

// Messages waiting for the mirror to come to rest, at most: a host that sends
// more is not playing.
constexpr std::size_t kMostWaiting = 1000;

}  // namespace

GuestSession::GuestSession(Match& mirror, GuestOptions options, GuestEvents& events)
    : mirror_(mirror),
      options_(std::move(options)),
      events_(events),
      side_(!options_.secret.empty() ? options_.side
            : options_.create        ? 0
                                     : 1) {}

GuestSession::~GuestSession() = default;

void GuestSession::connected() {
  connected_ = true;
  welcomed_ = false;
  lastHeard_ = now_;
  connectedAt_ = now_;
  lastBeat_ = now_;
  if (options_.watch) {
    events_.send(watchFrame(options_.code));
  } else if (everWelcomed_ || !options_.secret.empty()) {
    // A seat held before is taken back with its secret (a host of before seats had none: the side alone).
    events_.send(joinFrame(options_.code, options_.name, options_.comp, options_.level, side_, options_.secret));
  } else if (options_.create) {
    events_.send(createFrame(options_.name, *options_.create));
  } else {
    events_.send(joinFrame(options_.code, options_.name, options_.comp, options_.level));
  }
}

void GuestSession::disconnected() {
  if (!connected_) return;
  connected_ = false;
  welcomed_ = false;
  events_.ended("the connection to the host closed");
}

void GuestSession::end(const std::string& reason, bool tellHost) {
  if (!connected_) return;
  connected_ = false;
  welcomed_ = false;
  if (tellHost) events_.send(errorFrame(reason));
  events_.close(reason);
  events_.ended(reason);
}

void GuestSession::leave(const std::string& reason) {
  if (!connected_) return;
  connected_ = false;
  welcomed_ = false;
  events_.send(byeFrame(reason));
  events_.close(reason);
}

void GuestSession::received(std::string_view frame) {
  if (!connected_) return;
  lastHeard_ = now_;
  std::string fault;
  std::optional<Message> m = parseMessage(frame, Sender::kHost, fault);
  if (!m) {
    end("the host sent " + fault, true);
    return;
  }
  switch (m->type) {
    case Message::kBeat:
      if (m->watchers >= 0 && m->watchers != watchers_) {
        watchers_ = m->watchers;
        events_.watchersChanged(watchers_);
      }
      if (m->held && *m->held != otherHeld_ && welcomed_) {
        otherHeld_ = *m->held;
        events_.otherHeld(otherHeld_);
      }
      return;
    case Message::kBye:
    case Message::kError:
      for (const Record& r : skipWaiting()) takeRecord(r);
      // Before a welcome nothing was closed: the host kept this connection out.
      end((welcomed_ ? "the host closed the game: " : "the host did not let you in: ") + m->reason, false);
      return;
    case Message::kRefused:
      events_.refused(m->reason);
      return;
    case Message::kCreated:
      if (!options_.create || welcomed_ || !normalJoinCode(m->code)) {
        end("the host sent a code it was not asked for", true);
        return;
      }
      options_.code = *normalJoinCode(m->code);
      watchCode_ = normalJoinCode(m->watchCode).value_or("");
      servesPage_ = m->site;
      events_.created(options_.code);
      return;
    case Message::kWelcome:
      if (m->version != kProtocolVersion) {
        end("the host speaks protocol version " + std::to_string(m->version), true);
        return;
      }
      if (m->watch != options_.watch) {
        end(m->watch ? "the host offered no seat" : "the host offered a seat to a watcher", true);
        return;
      }
      welcome(*m);
      return;
    default:
      break;
  }
  if (!welcomed_) {
    end("the host sent a message before the welcome", true);
    return;
  }
  if (waiting_.size() >= kMostWaiting) {
    end("the host sent more than the board can show", true);
    return;
  }
  waiting_.push_back(std::move(*m));
  drain();
}

std::vector<Record> GuestSession::skipWaiting() {
  // The board jumps past what waited behind it: the rests stand as the host
  // sent them, and a record among them is the host's word all the same.
  std::vector<Record> records;
  for (const Message& m : waiting_) {
    if (m.type == Message::kRest) noteEnding(m);
    if (m.type == Message::kRecord) records.push_back(*m.record);
  }
  waiting_.clear();
  return records;
}

void GuestSession::welcome(const Message& m) {
  const std::vector<Record> records = skipWaiting();
  mirror_.setState(m.state);
  move_ = m.move;
  ownRest_ = false;
  shotSent_ = false;
  welcomed_ = true;
  everWelcomed_ = true;
  side_ = m.side;
  if (!m.secret.empty()) options_.secret = m.secret;
  alone_ = m.alone;
  names_[0] = m.names[0];
  names_[1] = m.names[1];
  // A watcher has no other side: its welcome names both players.
  hostName_ = side_ >= 0 ? m.names[1 - side_] : "";
  // The other player, come back or new, says again what holds its view; the host hears this one's.
  otherHeld_ = Held::kNothing;
  if (held_ != Held::kNothing && side_ >= 0) events_.send(beatFrame(-1, held_));
  events_.welcomed(hostName_);
  for (const Record& r : records) takeRecord(r);
  if (m.record) takeRecord(*m.record);
}

void GuestSession::noteEnding(const Message& rest) {
  if (rest.state.outcome.kind != MatchOutcome::kMatchWon) return;
  endings_.push_back({rest.state, rest.hash});
  if (endings_.size() > 2) endings_.erase(endings_.begin());
}

bool GuestSession::sawRecord(const Record& record) const {
  // The host's date and time, the first two fields of the first line, are its own; the rest is this side's.
  const std::size_t dateEnd = record.lines.find(" | ");
  const std::size_t timeEnd = dateEnd == std::string::npos ? dateEnd : record.lines.find(" | ", dateEnd + 3);
  if (timeEnd == std::string::npos || timeEnd > 64) return false;
  const std::array<std::string, 2> when{record.lines.substr(0, dateEnd),
                                        record.lines.substr(dateEnd + 3, timeEnd - dateEnd - 3)};
  // The host's hash of the final rest, not this side's of its state: a page's
  // double holds the host's long double rounded, and hashes apart.
  for (const auto& [end, hash] : endings_) {
    if (hash == record.hash && historyRecord(end, names_, end.outcome.winner, when) == record.lines) return true;
  }
  return false;
}

void GuestSession::takeRecord(const Record& record) {
  // A record already taken comes again in a welcome when its receipt was lost with the connection.
  if (record.match > lastRecord_) {
    if (!sawRecord(record)) {
      ++recordsRefused_;
      return;
    }
    lastRecord_ = record.match;
    events_.matchEnded(record.match, record.lines, record.hash);
  }
  // A watcher keeps no record for the server.
  if (!options_.watch) events_.send(gotFrame(record.match));
}

void GuestSession::drain() {
  while (connected_ && !waiting_.empty()) {
    const Message& next = waiting_.front();
    // A shot waits until the mirror stands where the host stood when it fired; a
    // rest, until the mirror has come to rest by itself or was standing still.
    const bool moving = mirror_.state().moving;
    if (next.type == Message::kFired && (moving || ownRest_)) return;
    if (next.type == Message::kRest && moving && !ownRest_) return;
    const Message m = std::move(waiting_.front());
    waiting_.erase(waiting_.begin());
    if (m.type == Message::kFired) {
      const TShar& d = mirror_.state().disks[m.disk];
      if (m.move != move_ || !d.alive || sideOfDisk(m.disk) != mirror_.state().turn) {
        end("the host fired a shot the board cannot take", true);
        return;
      }
      mirror_.fire(m.disk, m.speed, m.angle);
      mirror_.generator().restore(m.generator);
      events_.fired(m.disk);
    } else if (m.type == Message::kRest) {
      if (m.move != move_ + 1) {
        end("the host's rests came out of order", true);
        return;
      }
      // A rest the mirror reached by its own ticks is compared before the host's is taken.
      if (ownRest_) {
        ++restsCompared_;
        if (mirror_.stateHash() != m.hash) ++corrections_;
      }
      mirror_.setState(m.state);
      move_ = m.move;
      ownRest_ = false;
      shotSent_ = false;
      noteEnding(m);
      events_.rested();
    } else if (m.type == Message::kRecord) {
      takeRecord(*m.record);
    }
  }
}

bool GuestSession::animating() const { return welcomed_ && mirror_.state().moving && !ownRest_; }

bool GuestSession::tick() {
  if (!welcomed_) return false;
  bool rested = false;
  // Once the mirror has come to rest by itself it waits for the host's rest,
  // even where its own battle check has set up the next battle.
  if (animating()) {
    rested = mirror_.tick();
    ownRest_ = rested;
  }
  drain();
  return rested;
}

bool GuestSession::canShoot() const {
  const MatchState& s = mirror_.state();
  return welcomed_ && side_ >= 0 && !alone_ && waiting_.empty() && !ownRest_ && !shotSent_ && !s.moving &&
         s.turn == side_ && s.outcome.kind != MatchOutcome::kMatchWon;
}

bool GuestSession::shoot(int disk, int X, int Y) {
  if (!canShoot() || disk < 1 || disk > kDisks || sideOfDisk(disk) != side_ || !mirror_.state().disks[disk].alive ||
      !releaseInReach(X, Y)) {
    return false;
  }
  shotSent_ = true;
  events_.send(shotFrame(move_, disk, X, Y));
  return true;
}

void GuestSession::timePassed(std::int64_t nowMs) {
  now_ = nowMs;
  if (!connected_) return;
  if (now_ - lastHeard_ > kDropAfterMs) {
    end("nothing heard from the host for " + std::to_string(kDropAfterMs / 1000) + " s", false);
    return;
  }
  // Heartbeats alone do not make a game: a host that never welcomes is given up.
  if (!welcomed_ && now_ - connectedAt_ >= kWelcomeWithinMs) {
    end("no welcome from the host within " + std::to_string(kWelcomeWithinMs / 1000) + " s", true);
    return;
  }
  if (now_ - lastBeat_ >= kBeatMs) {
    lastBeat_ = now_;
    events_.send(held_ == Held::kNothing ? beatFrame() : beatFrame(-1, held_));
  }
}

void GuestSession::hold(Held held) {
  if (held == held_) return;
  held_ = held;
  if (connected_ && welcomed_ && side_ >= 0) events_.send(beatFrame(-1, held_));
}

}  // namespace net
