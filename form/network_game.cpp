#include "form/network_game.h"

#include "form/Unit1.h"
#include "net/links.h"

NetworkGame::NetworkGame(TForm1& form, net::HostOptions options, std::unique_ptr<net::NetworkLink> link)
    : form_(form), link_(std::move(link)), player_(form_.match, std::move(options), *this) {
  link_->game = this;
}

// The link's clock starts with the link.
NetworkGame::NetworkGame(TForm1& form, net::GuestOptions options, std::unique_ptr<net::NetworkLink> link)
    : form_(form), link_(std::move(link)), player_(form_.match, std::move(options), *this, 0, play::systemRandom()) {
  link_->game = this;
}

NetworkGame::~NetworkGame() {
  player_.leave("the other player has closed the game");
  // Whatever the sockets still report comes too late for the game.
  link_->game = nullptr;
}

std::string NetworkGame::joinLink(const std::string& server) const {
  return player_.joinLink(net::pageOfServer(server));
}

std::string NetworkGame::watchLink(const std::string& server) const {
  return player_.watchLink(net::pageOfServer(server));
}

// ---- what the link reports ----

void NetworkGame::connected(net::ConnectionId connection) { player_.connected(connection); }

void NetworkGame::received(net::ConnectionId connection, std::string_view frame) {
  player_.received(connection, frame);
  playComputerWhenDue();
}

void NetworkGame::disconnected(net::ConnectionId connection) { player_.disconnected(connection); }

void NetworkGame::timePassed(std::int64_t nowMs) { player_.timePassed(nowMs); }

void NetworkGame::failed(const std::string& reason) { player_.failed(reason); }

bool NetworkGame::tick() {
  const bool rested = player_.tick();
  playComputerWhenDue();
  return rested;
}

void NetworkGame::playComputerWhenDue() {
  // Called once the player's call has returned, never from inside its report:
  // the shot goes back into the session.
  if (player_.computersTurn() && !form_.thinking()) form_.compturn();
}

// ---- what the player reports ----

void NetworkGame::show(const std::string& message) { form_.setLastMessageWithFileTrouble(message); }

void NetworkGame::seatsChanged() { form_.drawNameBands(); }

void NetworkGame::interrupted() {
  form_.selected = 0;
  form_.stopThinking();
}

void NetworkGame::matchEnded(int /*number*/, const std::string& record, std::uint64_t /*hash*/) {
  form_.appendHistoryRecord(record);
}

void NetworkGame::ended(const std::string& message) {
  // The form drops this game, and with it the player and the sockets, only
  // after the call that brought the end has returned.
  if (form_.desktop.post) {
    form_.desktop.post([&form = form_, game = this, message] {
      if (form.network.get() == game) form.endNetworkGame(message);
    });
  }
}
