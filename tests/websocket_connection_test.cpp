// The tool's WebSocket connection over loopback: frames in order and a close
// after them, the frame limit, the bound on what waits for a reader, the close
// that is never answered.
#include "cli/websocket_connection.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

// Two ends of one connection, opened on loopback; neither reads until started.
struct Ends {
  asio::io_context io;
  tcp::acceptor acceptor{io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)};
  std::shared_ptr<wire::PlainConnection> server, client = std::make_shared<wire::PlainConnection>(io);
  std::vector<std::string> heard[2];  // by the server, by the client
  bool lost[2] = {false, false};

  Ends() {
    bool accepted = false, shookHands = false;
    acceptor.async_accept([&](beast::error_code ec, tcp::socket socket) {
      ASSERT_FALSE(ec) << ec.message();
      server = std::make_shared<wire::PlainConnection>(std::move(socket));
      server->ws().async_accept([&](beast::error_code e) { accepted = !e; });
    });
    beast::get_lowest_layer(client->ws()).async_connect(acceptor.local_endpoint(), [&](beast::error_code ec) {
      ASSERT_FALSE(ec) << ec.message();
      client->ws().async_handshake("127.0.0.1", "/", [&](beast::error_code e) { shookHands = !e; });
    });
    runUntil([&] { return accepted && shookHands; });
  }
  void start(int end) {
    (end == 0 ? server : client)
        ->start([this, end](const std::string& frame) { heard[end].push_back(frame); },
                [this, end] { lost[end] = true; });
  }
  // Runs the connections until `done`, for a few seconds at most.
  void runUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (!done() && std::chrono::steady_clock::now() < end) {
      io.restart();
      io.run_for(10ms);
    }
  }
};

TEST(WebSocketConnection, FramesGoInOrderAndTheCloseAfterThem) {
  Ends ends;
  ends.start(0);
  ends.start(1);
  for (const char* frame : {"one", "two", "three"}) ends.server->send(frame);
  ends.server->close("done");
  ends.server->send("after the close");  // goes nowhere
  ends.runUntil([&] { return ends.lost[0] && ends.lost[1]; });
  EXPECT_EQ(ends.heard[1], (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_TRUE(ends.lost[0]);
  EXPECT_TRUE(ends.lost[1]);
  EXPECT_EQ(ends.client->ws().reason().reason, "done");
}

// A frame up to the limit arrives whole; one byte more ends the connection unread.
TEST(WebSocketConnection, AFrameOverTheLimitEndsTheConnection) {
  Ends ends;
  ends.start(0);
  ends.start(1);
  ends.client->send(std::string(net::kMostFrameBytes, 'x'));
  ends.runUntil([&] { return !ends.heard[0].empty(); });
  ASSERT_EQ(ends.heard[0].size(), 1u);
  EXPECT_EQ(ends.heard[0][0].size(), net::kMostFrameBytes);
  ends.client->send(std::string(net::kMostFrameBytes + 1, 'x'));
  ends.runUntil([&] { return ends.lost[0]; });
  EXPECT_TRUE(ends.lost[0]);
  EXPECT_EQ(ends.heard[0].size(), 1u);
}

// Frames for a peer that does not read wait up to a bound; past it the connection is dropped.
TEST(WebSocketConnection, APeerThatDoesNotReadIsDroppedPastTheQueuesBound) {
  Ends ends;
  ends.start(0);  // the client never reads
  const std::string frame(1000, 'x');
  // Nothing is written out while the loop does not run: every frame waits.
  std::size_t sent = 0;
  while ((sent + 1) * frame.size() <= wire::kMostQueuedBytes) {
    ends.server->send(frame);
    ++sent;
  }
  EXPECT_EQ(ends.server->queuedBytes(), sent * frame.size());
  EXPECT_FALSE(ends.lost[0]);
  ends.server->send(frame);
  EXPECT_TRUE(ends.lost[0]);
}

// A close the peer never answers (it does not read) ends the connection after the close time.
TEST(WebSocketConnection, ACloseNobodyAnswersEndsAfterTheCloseTime) {
  Ends ends;
  ends.start(0);
  ends.server->setCloseTime(200ms);
  ends.server->close("bye");
  ends.runUntil([&] { return ends.lost[0]; });
  EXPECT_TRUE(ends.lost[0]);
}

}  // namespace
