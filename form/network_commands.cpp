// Hosting, joining and leaving a network game.
#include <array>
#include <random>

#include "form/Unit1.h"
#include "match/texts.h"
#include "records/records.h"

void TForm1::hostNetworkGame(const NetworkSeat& seat, std::unique_ptr<net::NetworkLink> link) {
  net::HostOptions options;
  std::random_device random;
  options.code = net::newJoinCode(random);
  options.name = cleanName(seat.name);
  options.match = play::networkMatch(settings(), seat.comp, seat.level);
  // The record's date and time as the local history writes them.
  options.dateAndTime = [] { return std::array<std::string, 2>{shortDateText(), timeOfDayText()}; };
  const MatchOptions shown = options.match;
  network = std::make_unique<NetworkGame>(*this, std::move(options), std::move(link));
  tellHeld();
  // The board shows the opening until the other player joins and the match begins.
  startMatch(shown);
  enableNetworkItems();
  setLastMessage(texts::hostedNetworkGame(network->shownCode()));
}

void TForm1::joinNetworkGame(const std::string& code, const NetworkSeat& seat, std::unique_ptr<net::NetworkLink> link) {
  net::GuestOptions options;
  options.code = code;
  options.name = cleanName(seat.name);
  options.comp = seat.comp;
  options.level = seat.level;
  network = std::make_unique<NetworkGame>(*this, std::move(options), std::move(link));
  tellHeld();
  // The board shows the opening until the host's match arrives.
  startMatch(MatchOptions{});
  enableNetworkItems();
  setLastMessage(texts::kJoiningNetworkGame);
}

void TForm1::createNetworkGame(const NetworkSeat& seat, std::unique_ptr<net::NetworkLink> link) {
  net::GuestOptions options;
  options.name = cleanName(seat.name);
  options.comp = seat.comp;
  options.level = seat.level;
  // This player's options rule the game, as a host's do.
  const MatchOptions match = play::networkMatch(settings(), seat.comp, seat.level);
  options.create = match;
  network = std::make_unique<NetworkGame>(*this, std::move(options), std::move(link));
  tellHeld();
  // The board shows the opening until the other player joins and the match begins.
  startMatch(match);
  enableNetworkItems();
  setLastMessage(texts::kCreatingNetworkGame);
}

void TForm1::LeaveNetwork1Click() {
  if (!network) return;
  network->leave("chose to leave");
  endNetworkGame(texts::kLeftNetworkGame);
}

void TForm1::endNetworkGame(const std::string& message) {
  network.reset();
  newgame();
  enableNetworkItems();
  setLastMessage(message);
}

void TForm1::enableNetworkItems() {
  const play::Commands now = commands();
  New1.enabled = now.newGame;
  HostNetwork1.enabled = now.hostNetwork;
  JoinNetwork1.enabled = now.joinNetwork;
  LeaveNetwork1.enabled = now.leaveNetwork;
}
