// The tool's WebSocket connection over loopback: frames in order and a close
// after them, the frame limit, the bound on what waits for a reader, the close
// that is never answered; each as the tool's own end and as the room server's,
// whose writes of one pass go out in one send.
#include "cli/websocket_connection.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "cli/gathered_writes.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

// Two ends of one connection, opened on loopback; neither reads until started.
template <class ServerConnection>
struct Ends {
  asio::io_context io;
  tcp::acceptor acceptor{io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)};
  std::shared_ptr<ServerConnection> server;
  std::shared_ptr<wire::PlainConnection> client = std::make_shared<wire::PlainConnection>(io);
  std::vector<std::string> heard[2];  // by the server, by the client
  bool lost[2] = {false, false};

  Ends() {
    bool accepted = false, shookHands = false;
    acceptor.async_accept([&](beast::error_code ec, tcp::socket socket) {
      ASSERT_FALSE(ec) << ec.message();
      server = std::make_shared<ServerConnection>(wire::PlainStream(std::move(socket)));
      server->ws().async_accept([&](beast::error_code e) { accepted = !e; });
    });
    beast::get_lowest_layer(client->ws()).async_connect(acceptor.local_endpoint(), [&](beast::error_code ec) {
      ASSERT_FALSE(ec) << ec.message();
      client->ws().async_handshake("127.0.0.1", "/", [&](beast::error_code e) { shookHands = !e; });
    });
    runUntil([&] { return accepted && shookHands; });
  }
  void start(int end) {
    (end == 0 ? std::shared_ptr<wire::Connection>(server) : client)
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

template <class ServerConnection>
class WebSocketConnection : public testing::Test {};
// Test<0> runs the tool's plain connection, Test<1> the room server's,
// whose writes of one pass go out in one send.
using ServerEnds =
    testing::Types<wire::PlainConnection, wire::WebSocketConnection<wire::GatheredWrites<wire::PlainStream>>>;
TYPED_TEST_SUITE(WebSocketConnection, ServerEnds);

TYPED_TEST(WebSocketConnection, FramesGoInOrderAndTheCloseAfterThem) {
  Ends<TypeParam> ends;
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
TYPED_TEST(WebSocketConnection, AFrameOverTheLimitEndsTheConnection) {
  Ends<TypeParam> ends;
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
TYPED_TEST(WebSocketConnection, APeerThatDoesNotReadIsDroppedPastTheQueuesBound) {
  Ends<TypeParam> ends;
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
TYPED_TEST(WebSocketConnection, ACloseNobodyAnswersEndsAfterTheCloseTime) {
  Ends<TypeParam> ends;
  ends.start(0);
  ends.server->setCloseTime(200ms);
  ends.server->close("bye");
  ends.runUntil([&] { return ends.lost[0]; });
  EXPECT_TRUE(ends.lost[0]);
}

// A stream that counts its sends, each done at once.
struct CountingStream {
  using executor_type = asio::io_context::executor_type;
  asio::io_context& io;
  std::vector<std::string> sends;
  executor_type get_executor() { return io.get_executor(); }
  template <class Buffers, class Handler>
  void async_read_some(const Buffers&, Handler&&) {}
  template <class Buffers, class Handler>
  void async_write_some(const Buffers& buffers, Handler&& handler) {
    std::string bytes(asio::buffer_size(buffers), '\0');
    asio::buffer_copy(asio::buffer(bytes), buffers);
    sends.push_back(bytes);
    asio::post(io, [handler = std::forward<Handler>(handler), n = bytes.size()]() mutable { handler({}, n); });
  }
};

// What is written in one pass goes out in one send, in order, or at once when
// the writer says it has handed everything over; what comes while a send is
// under way goes in the next; past the bound a write fails.
TEST(GatheredWrites, WritesOfOnePassGoOutInOneSend) {
  asio::io_context io;
  wire::GatheredWrites<CountingStream> stream(CountingStream{io, {}});
  std::vector<std::size_t> taken;
  const auto write = [&](const std::string& text) {
    stream.async_write_some(asio::buffer(text), [&](beast::error_code ec, std::size_t n) {
      EXPECT_FALSE(ec);
      taken.push_back(n);
    });
  };
  std::vector<std::string>& sends = stream.next_layer().sends;
  write("fired;");
  write("rest;");
  EXPECT_TRUE(sends.empty());  // nothing before the pass ends
  io.run();
  EXPECT_EQ(sends, (std::vector<std::string>{"fired;rest;"}));
  write("record;");
  stream.sendNow();
  write("bye;");
  io.restart();
  io.run();
  EXPECT_EQ(sends, (std::vector<std::string>{"fired;rest;", "record;", "bye;"}));
  EXPECT_EQ(taken, (std::vector<std::size_t>{6, 5, 7, 4}));

  beast::error_code failed;
  const std::string big(wire::kMostQueuedBytes, 'x');
  stream.async_write_some(asio::buffer(big), [](beast::error_code, std::size_t) {});
  stream.async_write_some(asio::buffer(big.substr(0, 1)), [&](beast::error_code ec, std::size_t) { failed = ec; });
  io.restart();
  io.run();
  EXPECT_TRUE(failed);
}

}  // namespace
