// The connections waiting on a listening socket, all taken in one pass of the
// server's loop: a storm of reconnections would otherwise wait a pass each
// and overflow the backlog.
#pragma once

// Boost 1.74's Asio uses std::exchange without including <utility>.
#include <utility>
// clang-format off
#include <boost/asio/ip/tcp.hpp>
// clang-format on
#include <cstddef>
#include <functional>

namespace served {

// Takes the connections waiting on `acceptor`, up to `most`, without waiting
// for more, handing each to `take`; returns how many it took.
inline std::size_t acceptWaiting(boost::asio::ip::tcp::acceptor& acceptor, std::size_t most,
                                 const std::function<void(boost::asio::ip::tcp::socket)>& take) {
  boost::system::error_code ec;
  acceptor.non_blocking(true, ec);
  if (ec) return 0;
  std::size_t taken = 0;
  while (taken < most) {
    boost::asio::ip::tcp::socket socket(acceptor.get_executor());
    acceptor.accept(socket, ec);
    if (ec) break;  // none waits (would_block), or a fault the next asynchronous accept reports
    ++taken;
    take(std::move(socket));
  }
  return taken;
}

}  // namespace served
