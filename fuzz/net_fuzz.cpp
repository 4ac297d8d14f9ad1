// Arbitrary bytes as the frames of one connection (split at line ends) to a
// host, then to a guest, then to a server's rooms (where a frame starting
// "join" joins the game the first connection created): each frame is read
// whole or refused, and a frame the host refuses leaves its match exactly as it was.
// Then the same bytes as a server's kept games: every line a game or refused.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "net/messages.h"
#include "net/net.h"

namespace {

struct Quiet : net::HostEvents, net::GuestEvents, net::RoomEvents {
  bool closed = false;
  std::string code;  // the first game created
  void send(net::ConnectionId, const std::string& frame) override {
    std::string fault;
    const std::optional<net::Message> m = net::parseMessage(frame, net::Sender::kHost, fault);
    if (code.empty() && m && m->type == net::Message::kCreated) code = m->code;
  }
  void gameEvent(const std::string&) override {}
  void close(net::ConnectionId, const std::string&) override { closed = true; }
  void send(const std::string&) override {}
  void close(const std::string&) override { closed = true; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Quiet hostWire;
  Match match;
  match.generator().seed(1);
  net::HostOptions options;
  options.code = "abcdefghjk";
  options.dateAndTime = [] { return std::array<std::string, 2>{"date", "time"}; };
  net::HostSession host(match, options, hostWire);
  Quiet guestWire;
  Match mirror;
  net::GuestSession guest(mirror, {"abcdefghjk", "fuzz", true, 0}, guestWire);
  guest.connected();

  Quiet roomWire;
  net::Rooms rooms({4, 60000}, roomWire);
  rooms.dateAndTime = [] { return std::array<std::string, 2>{"date", "time"}; };
  rooms.received(1000, net::createFrame("fuzz", {}));
  net::ConnectionId roomConnection = 1001;

  std::int64_t now = 0;
  net::ConnectionId connection = 1;
  host.connected(connection);
  for (std::size_t start = 0; start <= bytes.size();) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    const std::string_view frame = bytes.substr(start, end - start);
    start = end + 1;

    std::string fault;
    (void)net::parseMessage(frame, net::Sender::kGuest, fault);
    // A closed connection is followed by a new one, as a client tries again.
    if (hostWire.closed) {
      hostWire.closed = false;
      host.connected(++connection);
    }
    const std::uint64_t before = match.stateHash();
    host.received(connection, frame);
    // A refused frame leaves the match as it was.
    if (hostWire.closed && match.stateHash() != before) __builtin_trap();
    for (int k = 0; k < 30000 && match.state().moving && !host.holding(); ++k) host.tick();
    host.timePassed(now += 100);
    if (!guestWire.closed) {
      guest.received(frame);
      for (int k = 0; k < 30000 && guest.animating(); ++k) guest.tick();
      guest.timePassed(now);
    }
    if (roomWire.closed) {
      roomWire.closed = false;
      ++roomConnection;
    }
    if (frame.starts_with("join")) {
      rooms.received(roomConnection,
                     net::joinFrame(roomWire.code, "fuzz", false, 0, static_cast<int>(frame.size() % 3) - 1));
    } else {
      rooms.received(roomConnection, frame);
    }
    rooms.timePassed(now);
  }
  // The bytes as a server's kept games, line by line: each is a game or refused
  // with a reason; a game taken back is written out as it was read.
  Quiet keptWire;
  net::Rooms kept({4, 60000}, keptWire);
  std::vector<std::string> faults;
  kept.restore(bytes, faults);
  std::vector<std::string> again;
  net::Rooms copy({4, 60000}, keptWire);
  copy.restore(kept.saved(), again);
  if (!again.empty() || copy.saved() != kept.saved()) __builtin_trap();
  return 0;
}
