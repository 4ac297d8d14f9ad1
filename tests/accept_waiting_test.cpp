// Connections waiting on a listening socket, taken in one pass.
#include "cli/accept_waiting.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <vector>

namespace {

using boost::asio::ip::tcp;

TEST(AcceptWaiting, TakesEveryWaitingConnectionAtOnceAndWaitsForNone) {
  boost::asio::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0));
  acceptor.listen(64);
  constexpr std::size_t kWaiting = 40;
  std::vector<tcp::socket> clients;
  for (std::size_t i = 0; i < kWaiting; ++i) {
    clients.emplace_back(io);
    clients.back().connect(acceptor.local_endpoint());  // done by the system, in the backlog
  }
  std::vector<tcp::socket> taken;
  const auto take = [&](tcp::socket socket) { taken.push_back(std::move(socket)); };
  // At most as many as asked, then the rest; then none, at once.
  EXPECT_EQ(served::acceptWaiting(acceptor, 10, take), 10u);
  EXPECT_EQ(served::acceptWaiting(acceptor, 1000, take), kWaiting - 10);
  EXPECT_EQ(served::acceptWaiting(acceptor, 1000, take), 0u);
  ASSERT_EQ(taken.size(), kWaiting);
  for (const tcp::socket& socket : taken) EXPECT_TRUE(socket.is_open());
  // A closed acceptor takes nothing.
  acceptor.close();
  EXPECT_EQ(served::acceptWaiting(acceptor, 1000, take), 0u);
}

}  // namespace
