#include "form/network_game.h"

#include "form/Unit1.h"
#include "match/texts.h"
#include "net/link_texts.h"
#include "net/links.h"

NetworkGame::NetworkGame(TForm1& form, net::HostOptions options, std::unique_ptr<net::NetworkLink> link)
    : form_(form), link_(std::move(link)), code_(options.code), ownName_(options.name) {
  link_->game = static_cast<net::LinkEvents*>(this);
  host_ = std::make_unique<net::HostSession>(form_.match, std::move(options), static_cast<net::HostEvents&>(*this));
}

NetworkGame::NetworkGame(TForm1& form, net::GuestOptions options, std::unique_ptr<net::NetworkLink> link)
    : form_(form), link_(std::move(link)), ownName_(options.name), creating_(options.create.has_value()) {
  link_->game = static_cast<net::LinkEvents*>(this);
  guest_ = std::make_unique<net::GuestSession>(form_.match, std::move(options), static_cast<net::GuestEvents&>(*this));
}

NetworkGame::~NetworkGame() {
  if (!over_) leave("the other player has closed the game");
  // Whatever the sockets still report comes too late for the sessions.
  link_->game = nullptr;
}

std::string NetworkGame::shownCode() const {
  const std::string& code = host_ ? code_ : guest_->code();
  return code.empty() ? code : net::shownJoinCode(code);
}

std::string NetworkGame::joinLink(const std::string& server) const {
  if (!guest_ || !guest_->servesPage() || guest_->code().empty()) return "";
  return net::joinLink(net::pageOfServer(server), guest_->code());
}

std::string NetworkGame::watchLink(const std::string& server) const {
  if (!guest_ || !guest_->servesPage() || guest_->watchCode().empty()) return "";
  return net::watchLink(net::pageOfServer(server), guest_->watchCode());
}

std::string NetworkGame::nameOf(std::uint8_t side) const {
  const std::string& player = side == this->side() ? ownName_ : hosting() ? host_->guestName() : guest_->hostName();
  return net::displayName(form_.match.state(), side, player);
}

std::int64_t NetworkGame::restsCompared() const { return guest_ ? guest_->restsCompared() : 0; }
std::int64_t NetworkGame::corrections() const { return guest_ ? guest_->corrections() : 0; }

// ---- what the link reports ----

void NetworkGame::connected(net::ConnectionId connection) {
  if (over_) return;
  if (host_) {
    host_->connected(connection);
  } else {
    guest_->connected();
  }
}

void NetworkGame::received(net::ConnectionId connection, std::string_view frame) {
  if (over_) return;
  if (host_) {
    host_->received(connection, frame);
  } else {
    guest_->received(frame);
  }
  playComputerWhenDue();
}

void NetworkGame::disconnected(net::ConnectionId connection) {
  if (over_) return;
  if (host_) {
    host_->disconnected(connection);
    return;
  }
  noticing_ = true;
  guest_->disconnected();
  noticing_ = false;
  connectionLost("the connection to the host closed");
}

void NetworkGame::timePassed(std::int64_t nowMs) {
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
  if (!rejoining() || over_ || now_ < nextAttempt_) return;
  if (now_ - rejoinSince_ >= net::kRejoinForMs) {
    end(texts::couldNotRejoin(lastFailure_));
    return;
  }
  // An attempt that has not been welcomed by now is dropped for a new one.
  nextAttempt_ = now_ + net::kRejoinEveryMs;
  failureNoted_ = false;
  link_->reconnect();
}

void NetworkGame::failed(const std::string& reason) {
  if (rejoining()) {
    noteFailure(reason);
  } else {
    end(texts::networkGameNotStarted(reason));
  }
}

void NetworkGame::noteFailure(const std::string& reason) {
  // The first fault of an attempt says why; the close that follows it says less.
  if (failureNoted_) return;
  failureNoted_ = true;
  lastFailure_ = reason;
}

void NetworkGame::connectionLost(const std::string& reason) {
  if (over_) return;
  if (!everWelcomed_) {
    end(texts::networkGameEnded(reason));
    return;
  }
  if (!rejoining()) {
    rejoinSince_ = now_;
    nextAttempt_ = now_;
    failureNoted_ = false;
    news_.clear();
    form_.selected = 0;
    form_.setLastMessage(texts::kRejoining);
  }
  noteFailure(reason);
}

// ---- what the form asks ----

bool NetworkGame::holding() const {
  return over_ || (host_ ? host_->holding() : !guest_->welcomed() || guest_->alone());
}

bool NetworkGame::mayShoot() const { return !over_ && (host_ ? host_->canShoot() : guest_->canShoot()); }

bool NetworkGame::personMayShoot() const { return mayShoot() && !form_.match.state().comp[side()]; }

bool NetworkGame::shoot(int disk, int X, int Y) {
  if (over_) return false;
  return host_ ? host_->shoot(disk, X, Y) : guest_->shoot(disk, X, Y);
}

bool NetworkGame::tick() {
  if (over_) return false;
  const bool rested = host_ ? host_->tick() : guest_->tick();
  playComputerWhenDue();
  return rested;
}

void NetworkGame::leave(const std::string& reason) {
  if (over_) return;
  over_ = true;
  if (host_) {
    host_->leave(reason);
  } else {
    guest_->leave(reason);
  }
}

void NetworkGame::playComputerWhenDue() {
  // Called once a session's call has returned, never from inside its report:
  // the shot goes back into the session.
  if (form_.match.state().comp[side()] && mayShoot() && !form_.thinking()) form_.compturn();
}

void NetworkGame::end(const std::string& message) {
  if (over_) return;
  over_ = true;
  // The form drops this game, and with it the session and the sockets, only
  // after the call that brought the end has returned.
  if (form_.desktop.post) {
    form_.desktop.post([&form = form_, game = this, message] {
      if (form.network.get() == game) form.endNetworkGame(message);
    });
  }
}

void NetworkGame::showNews() {
  // A match at rest goes on from where it stood: whose turn it is shows at once.
  if (form_.match.state().moving) {
    form_.setLastMessage(news_);
  } else {
    showTurn();
  }
}

void NetworkGame::showTurn() {
  const std::uint8_t turn = form_.match.state().turn;
  form_.setLastMessage(texts::turnNews(news_, turn == side(), nameOf(turn)));
  news_.clear();
}

// ---- what the sessions report ----

void NetworkGame::send(net::ConnectionId connection, const std::string& frame) { link_->send(connection, frame); }

void NetworkGame::close(net::ConnectionId connection, const std::string& reason) { link_->close(connection, reason); }

void NetworkGame::joined(const std::string& name, bool again) {
  news_ = texts::hasJoined(name, again);
  showNews();
  form_.drawNameBands();
}

void NetworkGame::hold(net::Held held) {
  if (host_) host_->hold(held);
  if (guest_) guest_->hold(held);
}

void NetworkGame::otherHeld(net::Held held) {
  form_.setLastMessage(net::otherHeldNews(nameOf(static_cast<std::uint8_t>(1 - side())), held));
}

void NetworkGame::watchersChanged(int watchers) {
  // While the other seat is empty or the connection is being won back, that news stays.
  if (guest_->alone() || rejoining()) return;
  news_ = net::watchersNews(watchers);
  showNews();
}

void NetworkGame::left(const std::string& reason) {
  news_.clear();
  form_.selected = 0;
  form_.setLastMessage(texts::otherLeft(reason, shownCode()));
}

void NetworkGame::refused(const std::string& reason) {
  if (rejoining()) {
    noteFailure("the host did not let you in: " + reason);
    return;
  }
  guest_->leave(reason);
  end(texts::notLetIn(reason));
}

void NetworkGame::created(const std::string& /*code*/) { form_.setLastMessage(createdMessage()); }

std::string NetworkGame::createdMessage() const { return texts::createdNetworkGame(shownCode()); }

void NetworkGame::welcomed(const std::string& hostName) {
  everWelcomed_ = true;
  if (rejoining()) {
    rejoinSince_ = -1;
    news_ = texts::kRejoined;
  } else if (guest_->alone()) {
    // Alone with nobody named: a created game waiting for its second player.
    form_.selected = 0;
    whoLeft_ = hostName;
    form_.setLastMessage(!whoLeft_.empty() ? texts::otherLeft(hostName + " left", shownCode()) : createdMessage());
    form_.drawNameBands();
    return;
  } else if (creating() || !whoLeft_.empty()) {
    news_ = texts::hasJoined(hostName, hostName == whoLeft_);
  } else {
    news_ = texts::joinedGameOf(hostName);
  }
  whoLeft_.clear();
  showNews();
  form_.drawNameBands();
}

void NetworkGame::ended(const std::string& reason) {
  if (noticing_ || rejoining()) {
    connectionLost(reason);
  } else {
    end(texts::networkGameEnded(reason));
  }
}

void NetworkGame::fired(int /*disk*/) {}

void NetworkGame::rested() {
  // A battle that ended leaves its news, which the turn of the next battle's first rest shows with it.
  if (form_.match.state().outcome.kind != MatchOutcome::kGoesOn) {
    if (news_.empty()) news_ = form_.Lastmessage1.caption;
    return;
  }
  showTurn();
}

void NetworkGame::matchEnded(int number, const std::string& record, std::uint64_t /*hash*/) {
  form_.appendHistoryRecord(record);
  std::string over = texts::matchOver(number, record);
  // The other player left as the match ended (its welcome, alone, came first): both are said.
  if (guest_ && guest_->alone() && !whoLeft_.empty()) {
    over = texts::sentences(over, texts::otherLeft(whoLeft_ + " left", shownCode()));
  }
  form_.setLastMessageWithFileTrouble(over);
  news_ = form_.Lastmessage1.caption;
}
