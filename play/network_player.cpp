#include "play/network_player.h"

#include <utility>

#include "match/texts.h"
#include "net/link_texts.h"
#include "net/links.h"

namespace play {

NetworkPlayer::NetworkPlayer(Match& match, net::GuestOptions options, PlayerEvents& events, std::int64_t nowMs,
                             std::function<double()> random)
    : match_(match),
      events_(events),
      ownName_(options.name),
      creating_(options.create.has_value()),
      now_(nowMs),
      rejoining_(std::move(random)) {
  // A seat taken back with its secret (a page reloaded): its first connection is the first attempt to rejoin.
  if (!options.secret.empty() && options.side >= 0) {
    everWelcomed_ = true;
    rejoining_.dropped(nowMs);
    rejoining_.due(nowMs);
  }
  guest_ = std::make_unique<net::GuestSession>(match_, std::move(options), static_cast<net::GuestEvents&>(*this));
}

NetworkPlayer::~NetworkPlayer() = default;

// ---- what the link reports ----

void NetworkPlayer::connected(net::ConnectionId connection) {
  if (over_) return;
  if (host_) {
    host_->connected(connection);
  } else {
    opened_ = true;
    guest_->connected();
  }
}

void NetworkPlayer::received(net::ConnectionId connection, std::string_view frame) {
  if (over_) return;
  if (host_) {
    host_->received(connection, frame);
  } else {
    guest_->received(frame);
  }
}

void NetworkPlayer::disconnected(net::ConnectionId connection) {
  if (host_) {
    if (!over_) host_->disconnected(connection);
    return;
  }
  closed("");
}

void NetworkPlayer::closed(const std::string& reason) {
  if (over_ || host_) return;
  noticing_ = true;
  guest_->disconnected();
  noticing_ = false;
  connectionLost(reason.empty() ? texts::kConnectionClosed : reason);
}

void NetworkPlayer::timePassed(std::int64_t nowMs) {
  if (over_) return;
  now_ = nowMs;
  if (host_) {
    host_->timePassed(nowMs);
    return;
  }
  // The session ends on silence from inside this call: a drop.
  noticing_ = true;
  guest_->timePassed(nowMs);
  noticing_ = false;
  if (over_) return;
  rejoining_.timePassed(nowMs);
  switch (rejoining_.due(nowMs)) {
    case Rejoining::Step::kWait:
      break;
    case Rejoining::Step::kAttempt:
      // An attempt that has not been welcomed by now is dropped for a new one.
      failureNoted_ = false;
      events_.reconnect();
      break;
    case Rejoining::Step::kGiveUp:
      end(texts::couldNotRejoin(lastFailure_));
      break;
  }
}

void NetworkPlayer::failed(const std::string& reason) {
  if (over_ || host_) return;
  if (everWelcomed_) {
    connectionLost(reason);
  } else {
    end(texts::networkGameNotStarted(reason));
  }
}

void NetworkPlayer::connectionLost(const std::string& reason) {
  if (over_) return;
  if (!everWelcomed_) {
    end(opened_ ? texts::networkGameEnded(reason) : texts::networkGameNotStarted(reason));
    return;
  }
  if (!rejoining_.down()) {
    rejoining_.dropped(now_);
    failureNoted_ = false;
    news_.clear();
    events_.interrupted();
    tell(texts::kRejoining);
    events_.show(texts::kRejoining);
  }
  noteFailure(reason);
}

void NetworkPlayer::noteFailure(const std::string& reason) {
  // The first fault of an attempt says why; the close that follows it says less.
  if (failureNoted_) return;
  failureNoted_ = true;
  lastFailure_ = reason;
}

// ---- what the player does ----

bool NetworkPlayer::holding() const {
  return over_ || (host_ ? host_->holding() : !guest_->welcomed() || guest_->alone());
}

bool NetworkPlayer::mayShoot() const { return !over_ && (host_ ? host_->canShoot() : guest_->canShoot()); }

bool NetworkPlayer::personMayShoot() const { return side() >= 0 && mayShoot() && !match_.state().comp[side()]; }

bool NetworkPlayer::computersTurn() const { return side() >= 0 && mayShoot() && match_.state().comp[side()]; }

bool NetworkPlayer::shoot(int disk, int X, int Y) {
  if (over_) return false;
  return host_ ? host_->shoot(disk, X, Y) : guest_->shoot(disk, X, Y);
}

bool NetworkPlayer::tick() {
  if (over_) return false;
  return host_ ? host_->tick() : guest_->tick();
}

void NetworkPlayer::leave(const std::string& reason) {
  if (over_) return;
  over_ = true;
  if (host_) {
    host_->leave(reason);
  } else {
    guest_->leave(reason);
  }
}

void NetworkPlayer::hold(net::Held held) {
  if (over_) return;
  if (host_) {
    host_->hold(held);
  } else {
    guest_->hold(held);
  }
}

// ---- what the front end shows ----

int NetworkPlayer::side() const {
  if (host_) return 0;
  return guest_->watching() ? -1 : guest_->side();
}

bool NetworkPlayer::seated() const {
  return host_ || (!guest_->watching() && (everWelcomed_ || (creating_ && !guest_->code().empty())));
}

std::string NetworkPlayer::nameOf(int side) const {
  const MatchState& state = match_.state();
  if (guest_ && guest_->watching()) return net::displayName(state, side, guest_->name(side));
  const std::string& other = host_ ? host_->session().guestName() : guest_->hostName();
  return net::displayName(state, side, side == this->side() ? ownName_ : other);
}

std::string NetworkPlayer::shownCode() const {
  if (guest_ && guest_->watching()) return "";
  const std::string& code = host_ ? host_->session().code() : guest_->code();
  return code.empty() ? code : net::shownJoinCode(code);
}

std::string NetworkPlayer::joinLink(const std::string& page) const {
  if (!guest_ || !guest_->servesPage() || guest_->code().empty()) return "";
  return net::joinLink(page, guest_->code());
}

std::string NetworkPlayer::watchLink(const std::string& page) const {
  if (!guest_ || !guest_->servesPage() || guest_->watchCode().empty()) return "";
  return net::watchLink(page, guest_->watchCode());
}

void NetworkPlayer::end(const std::string& message) {
  if (over_) return;
  over_ = true;
  events_.ended(message);
}

void NetworkPlayer::tell(const std::string& news) { events_.told(news); }

void NetworkPlayer::showNews() {
  // A match at rest goes on from where it stood: whose turn it is shows at once.
  if (match_.state().moving) {
    events_.show(news_);
  } else {
    showTurn();
  }
}

void NetworkPlayer::showTurn() {
  const std::uint8_t turn = match_.state().turn;
  events_.show(texts::turnNews(news_, turn == side(), nameOf(turn)));
  news_.clear();
}

// ---- what the sessions report ----

void NetworkPlayer::send(net::ConnectionId connection, const std::string& frame) { events_.send(connection, frame); }

void NetworkPlayer::close(net::ConnectionId connection, const std::string& reason) {
  events_.close(connection, reason);
}

void NetworkPlayer::joined(const std::string& name, bool again) {
  news_ = texts::hasJoined(name, again);
  tell(news_);
  events_.seatsChanged();
  showNews();
}

void NetworkPlayer::left(const std::string& reason) {
  news_.clear();
  events_.interrupted();
  const std::string news = texts::otherLeft(reason, shownCode());
  tell(news);
  events_.show(news);
}

void NetworkPlayer::refused(const std::string& reason) {
  if (rejoining_.down()) {
    noteFailure(texts::notLetInAgain(reason));
    return;
  }
  guest_->leave(reason);
  end(texts::notLetIn(reason));
}

void NetworkPlayer::created(const std::string& code) {
  events_.show(texts::createdNetworkGame(shownCode()));
  events_.created(code);
}

void NetworkPlayer::welcomed(const std::string& otherName) {
  everWelcomed_ = true;
  // The welcome brings the whole match: what was chosen on the board before it goes.
  events_.interrupted();
  events_.seatsChanged();
  if (rejoining_.down()) {
    rejoining_.welcomed(now_);
    news_ = texts::kRejoined;
    tell(news_);
    // Back before the other player (a server that restarted): their return is not a first join.
    whoLeft_ = guest_->alone() ? otherName : "";
    showNews();
    return;
  }
  if (guest_->watching()) {
    // Each join and leave welcomes a watcher again, with the names as they now stand.
    news_ = net::watchingGameOf(nameOf(0), guest_->name(1).empty() ? "" : nameOf(1));
    if (news_ != watchedNames_) tell(news_);
    watchedNames_ = news_;
  } else if (guest_->alone()) {
    // Alone with nobody named: a created game waiting for its second player.
    whoLeft_ = otherName;
    if (whoLeft_.empty()) {
      events_.show(texts::createdNetworkGame(shownCode()));
    } else {
      const std::string news = texts::otherLeft(otherName + " left", shownCode());
      tell(news);
      events_.show(news);
    }
    return;
  } else if (creating_ || !whoLeft_.empty()) {
    news_ = texts::hasJoined(otherName, otherName == whoLeft_);
    tell(news_);
  } else {
    news_ = texts::joinedGameOf(otherName);
    tell(news_);
  }
  whoLeft_.clear();
  showNews();
}

void NetworkPlayer::ended(const std::string& reason) {
  if (noticing_ || rejoining_.down()) {
    connectionLost(reason);
  } else {
    // A game never joined has not ended: it could not start.
    end(everWelcomed_ ? texts::networkGameEnded(reason) : texts::networkGameNotStarted(reason));
  }
}

void NetworkPlayer::fired(int disk) { events_.fired(disk); }

void NetworkPlayer::rested() {
  events_.rested();
  // A battle that ended leaves its news, which the turn of the next battle's first rest shows with it.
  const MatchOutcome& outcome = match_.state().outcome;
  if (outcome.kind != MatchOutcome::kGoesOn) {
    if (news_.empty()) news_ = texts::battleEnded(outcome, nameOf(outcome.winner));
    return;
  }
  showTurn();
}

void NetworkPlayer::watchersChanged(int watchers) {
  const std::string news = net::watchersNews(watchers);
  tell(news);
  // While the other seat is empty or the connection is being won back, that news stays.
  if (!events_.watchersInMessage() || guest_->alone() || rejoining_.down()) return;
  news_ = news;
  showNews();
}

void NetworkPlayer::otherHeld(net::Held held) {
  if (side() < 0) return;
  const std::string news = net::otherHeldNews(nameOf(1 - side()), held);
  tell(news);
  events_.show(news);
}

void NetworkPlayer::matchEnded(int number, const std::string& record, std::uint64_t hash) {
  events_.matchEnded(number, record, hash);
  news_ = texts::matchOver(number, record);
  // The other player left as the match ended (its welcome, alone, came first): both are said.
  if (guest_ && guest_->alone() && !whoLeft_.empty()) {
    events_.show(texts::sentences(news_, texts::otherLeft(whoLeft_ + " left", shownCode())));
    return;
  }
  events_.show(news_);
}

}  // namespace play
