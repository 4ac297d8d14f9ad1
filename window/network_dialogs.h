// The dialogs of a network game: what the host sets up and is told, what the
// joiner types.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "form/network_game.h"

class QWidget;

// A port of no well-known service, the one proposed the first time.
inline constexpr quint16 kProposedPort = 47474;

struct HostSetup {
  quint16 port = kProposedPort;
  NetworkSeat seat;
};

struct JoinSetup {
  QString address = QStringLiteral("ws://");  // as typed
  bool create = false;                        // a new game on a server, in place of joining one with its code
  QString code;                               // as typed
  NetworkSeat seat;                           // the player's own side: side 1 to join, side 0 to create
  NetworkSeat creatorSeat;                    // proposed in the dialog when it creates; `seat` when it joins
};

// The port to listen on and the host's own side; nothing when cancelled.
std::optional<HostSetup> askHostSetup(QWidget* parent, const HostSetup& proposed);
// Where to join, the code (or a new game on a server) and the joiner's own side; nothing when cancelled.
std::optional<JoinSetup> askJoinSetup(QWidget* parent, const JoinSetup& proposed);
// The addresses the host listens at and the join code, the code selected for copying.
void showHostedGame(QWidget* parent, const std::vector<std::string>& addresses, const std::string& code);
// The server's address and the join code of a game created there, the code selected for copying.
// With the game's join and watch links when its server serves the page (else empty).
void showCreatedGame(QWidget* parent, const std::string& address, const std::string& code,
                     const std::string& joinLink = "", const std::string& watchLink = "");
