// A game's address as people pass it on. A room server that serves the page
// does so at http(s)://HOST:PORT/ and its games at the WebSocket /ws of the
// same origin; a link names a game in its fragment, which no request line
// carries: "https://HOST/#join=abcde-fghjk" seats its holder, and
// "https://HOST/#watch=mnpqr-stuvw" shows the game to anyone, seating nobody.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace net {

struct GameAddress {
  std::string server;  // the WebSocket: ws://HOST:PORT/PATH or wss://...
  std::string page;    // the page that server serves, http(s)://HOST:PORT/PATH/, or empty for a bare ws:// address
  std::string join;    // the join code of a #join= link, in normal form, or empty
  std::string watch;   // the watch code of a #watch= link, in normal form, or empty
};

// What a person typed or opened, the one reading of a game's address for the
// window, the page and the tool. HOST is a name, an IPv4 address or an [IPv6]
// address in brackets; :PORT is optional everywhere (the scheme's own port
// when left off):
//   ws://HOST[:PORT][/PATH], wss://HOST[:PORT][/PATH]  a server's WebSocket
//   HOST[:PORT][/PATH]                                  the same as ws://
//   http(s)://HOST[:PORT][/FOLDER/[FILE]][?QUERY]       the page a server serves, whose WebSocket is FOLDER/ws
// any of them with #join=CODE or #watch=CODE after it. Nothing when it is
// none of these (a bare join code among them), or its fragment names no code.
std::optional<GameAddress> readGameAddress(std::string_view typed);

// The page a server at this WebSocket serves: http(s)://HOST:PORT/FOLDER/ for
// ws(s)://HOST:PORT/FOLDER/ws, or for ws(s)://HOST:PORT alone its root.
std::string pageOfServer(std::string_view server);

// The links of a game on the server whose page is `page`.
std::string joinLink(const std::string& page, const std::string& joinCode);
std::string watchLink(const std::string& page, const std::string& watchCode);

}  // namespace net
