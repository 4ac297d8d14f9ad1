// A game's address as people pass it on: links, the page's own address and the server's.
#include "net/links.h"

#include <gtest/gtest.h>

namespace {

// Text typed or pasted by a player is split by readGameAddress into a server's WebSocket address,
// the page it came from and a code to join or watch by, and is refused whole when it does not fit.
// The other way round, pageOfServer, joinLink and watchLink build a page's address and its links.
// The last test feeds a built link back to the reader, so the two directions must agree on the
// path and on the code's form.
TEST(GameAddress, ReadsServersPagesAndLinks) {
  struct Case {
    const char* typed;
    const char* server;
    const char* page;
    const char* join;
    const char* watch;
  };
  // A page's address changes its scheme, http to ws and https to wss, and gets "ws" after its last
  // folder: /disk/index.html?seed=2 gives the page /disk/ and the server path /disk/ws. Codes lose
  // their hyphen or space and their capitals. A WebSocket or bare address keeps its path, gains
  // only a missing slash, and yields no page.
  const Case cases[] = {
      {"ws://127.0.0.1:47474", "ws://127.0.0.1:47474/", "", "", ""},
      {" ws://host:47474/ws ", "ws://host:47474/ws", "", "", ""},
      {"wss://games.example.org/ws", "wss://games.example.org/ws", "", "", ""},
      {"http://127.0.0.1:47474/", "ws://127.0.0.1:47474/ws", "http://127.0.0.1:47474/", "", ""},
      {"http://127.0.0.1:47474", "ws://127.0.0.1:47474/ws", "http://127.0.0.1:47474/", "", ""},
      {"https://games.example.org/#join=abcde-fghjk", "wss://games.example.org/ws", "https://games.example.org/",
       "abcdefghjk", ""},
      {"HTTPS://h.example/disk/index.html?seed=2#join=ABCDE FGHJK", "wss://h.example/disk/ws",
       "https://h.example/disk/", "abcdefghjk", ""},
      {"https://[::1]:8443/#watch=mnpqr-stuvw", "wss://[::1]:8443/ws", "https://[::1]:8443/", "", "mnpqrstuvw"},
      // Bare, as a host tells the address: a server's WebSocket.
      {"127.0.0.1:9", "ws://127.0.0.1:9/", "", "", ""},
      {"host:47474", "ws://host:47474/", "", "", ""},
      {"[::1]:47474", "ws://[::1]:47474/", "", "", ""},
      {"games.example.org", "ws://games.example.org/", "", "", ""},
      {"host:47474/ws#join=abcde-fghjk", "ws://host:47474/ws", "", "abcdefghjk", ""},
      {"wss://[2001:db8::1]/disk/ws", "wss://[2001:db8::1]/disk/ws", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::optional<net::GameAddress> address = net::readGameAddress(c.typed);
    // Stops the test at the first refused row, since the lines below read through the optional.
    ASSERT_TRUE(address.has_value());
    EXPECT_EQ(address->server, c.server);
    EXPECT_EQ(address->page, c.page);
    EXPECT_EQ(address->join, c.join);
    EXPECT_EQ(address->watch, c.watch);
  }
}

TEST(GameAddress, RefusesWhatIsNoGameAddress) {
  // A bare code is refused and not taken for a host name. An IPv6 host needs brackets, and a port
  // must be a number of at most 65535. A bad fragment spoils an otherwise good address.
  for (const char* typed :
       {"", "  ", "abcde-fghjk", "ABCDEFGHJK", "::1", "host:", "host:port", "ho st:9", "ftp://host/", "http://",
        "http://:80/", "http://user@host/", "http://host:port/", "http://ho st/", "https://host/#join=abc",
        "https://host/#play=abcde-fghjk", "https://host/#join", "ws://[::1/", "http://host:123456/"}) {
    SCOPED_TRACE(typed);
    EXPECT_FALSE(net::readGameAddress(typed).has_value());
  }
}

TEST(GameAddress, GivesTheLinksOfAServersPage) {
  EXPECT_EQ(net::pageOfServer("ws://127.0.0.1:47474/ws"), "http://127.0.0.1:47474/");
  EXPECT_EQ(net::pageOfServer("ws://127.0.0.1:47474"), "http://127.0.0.1:47474/");
  EXPECT_EQ(net::pageOfServer("wss://h.example/disk/ws"), "https://h.example/disk/");
  const std::string page = "https://h.example/disk/";
  // Codes are passed in without a hyphen; the link puts one after the fifth letter.
  EXPECT_EQ(net::joinLink(page, "abcdefghjk"), "https://h.example/disk/#join=abcde-fghjk");
  EXPECT_EQ(net::watchLink(page, "mnpqrstuvw"), "https://h.example/disk/#watch=mnpqr-stuvw");
  // A link read back names the same game on the same server.
  const auto join = net::readGameAddress(net::joinLink(page, "abcdefghjk"));
  ASSERT_TRUE(join.has_value());
  EXPECT_EQ(join->server, "wss://h.example/disk/ws");
  EXPECT_EQ(join->join, "abcdefghjk");
}

}  // namespace
