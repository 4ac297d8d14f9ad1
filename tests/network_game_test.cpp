// Two forms in one process, one hosting and one joining over a WebSocket on
// the loopback, run as their windows run them: the sockets' events, a tick of
// each form whose timer runs, and what either form posts.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <functional>
#include <string>

#include "form_fixture.h"
#include "match/texts.h"
#include "websocket/websocket_link.h"

namespace {

// A TCP proxy on the loopback to the host's port, whose connections the test cuts.
class Cutter {
 public:
  // Listens on a port of its own for connections to `upstream`; returns the port.
  quint16 carryTo(quint16 upstream) {
    QObject::connect(&server_, &QTcpServer::newConnection, [this, upstream] {
      while (QTcpSocket* joiner = server_.nextPendingConnection()) {
        auto* host = new QTcpSocket(joiner);
        host->connectToHost(QHostAddress::LocalHost, upstream);
        pipe(*joiner, *host);
        pipe(*host, *joiner);
      }
    });
    EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
    return server_.serverPort();
  }
  // Cuts every connection it carries; with `forGood`, it takes no more.
  void cut(bool forGood) {
    if (forGood) server_.close();
    for (QTcpSocket* joiner : server_.findChildren<QTcpSocket*>(QString(), Qt::FindDirectChildrenOnly)) {
      joiner->abort();
      joiner->findChild<QTcpSocket*>()->abort();
    }
  }

 private:
  static void pipe(QTcpSocket& from, QTcpSocket& to) {
    QObject::connect(&from, &QTcpSocket::readyRead, &to, [&from, &to] { to.write(from.readAll()); });
    QObject::connect(&from, &QTcpSocket::disconnected, &to, [&to] { to.abort(); });
  }
  QTcpServer server_;
};

class NetworkGameTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    for (TForm1* form : {&host, &guest}) {
      form->desktop.post = [](std::function<void()> work) { QTimer::singleShot(0, qApp, std::move(work)); };
      start(*form);
      // The guest's own options never reach the match: the host's rule it.
      form->CheckBox4.checked = form == &guest;
      form->TBRnd1.setPosition(form == &host ? 4 : 0);
    }
  }

  // Hosts on a free port of the loopback and joins it with the host's code,
  // through `cutter` when there is one.
  void connect(const NetworkSeat& hostSeat, const NetworkSeat& guestSeat, Cutter* cutter = nullptr) {
    auto link = std::make_unique<WebSocketHostLink>();
    std::string error;
    ASSERT_TRUE(link->listen(QHostAddress::LocalHost, 0, error)) << error;
    address_ = QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(cutter ? cutter->carryTo(link->port()) : link->port()));
    host.hostNetworkGame(hostSeat, std::move(link));
    ASSERT_TRUE(net::normalJoinCode(host.network->shownCode()).has_value()) << host.network->shownCode();
    join(guestSeat);
  }

  // Joins the host's game again, or with `code` in place of its own.
  void join(const NetworkSeat& seat, const std::string& code = "") {
    guest.joinNetworkGame(code.empty() ? *net::normalJoinCode(host.network->shownCode()) : code, seat,
                          std::make_unique<WebSocketGuestLink>(address_));
  }

  // Runs both forms until `done`; false when `seconds` pass first.
  bool playUntil(const std::function<bool()>& done, int seconds = 30) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
      if (clock.elapsed() > seconds * 1000) return false;
      QCoreApplication::processEvents();
      bool ticked = false;
      for (TForm1* form : {&host, &guest}) {
        if (form->network && form->Timer1.enabled() && !form->held()) {
          form->Timer1Timer();
          ticked = true;
        }
      }
      if (!ticked) QThread::usleep(200);
    }
    return true;
  }

  static bool sameBoards(const TForm1& a, const TForm1& b) {
    return a.Image1.Canvas.image() == b.Image1.Canvas.image();
  }

  TForm1 host;
  TForm1 guest;

 private:
  QUrl address_;
};

TEST_F(NetworkGameTest, APersonsShotShowsOnBothBoardsAndBothMatchesRestAlike) {
  connect({"Ann", false, 0}, {"Bob", false, 0});
  ASSERT_TRUE(playUntil([&] { return guest.network->personMayShoot(); }));
  // The host's options rule: side 0 begins, so side 1 shoots first.
  EXPECT_EQ(host.match.state().beginner, 0);
  EXPECT_EQ(guest.nameofplayer(0), "Ann");
  EXPECT_EQ(host.nameofplayer(1), "Bob");
  EXPECT_EQ(guest.Lastmessage1.caption.value(), "You have joined the game of Ann. Your turn");
  EXPECT_EQ(host.Lastmessage1.caption.value(), "Bob has joined the game. Turn of Bob");
  EXPECT_TRUE(sameBoards(host, guest));
  const QImage opening = guest.Image1.Canvas.image();

  // Neither a person out of turn nor one pressing on the other side's disk picks anything.
  const TShar& hostDisk = host.match.state().disks[4];
  host.Image1MouseDown(toPixel(hostDisk.x), toPixel(hostDisk.y));
  EXPECT_EQ(host.selected, 0);
  guest.Image1MouseDown(toPixel(hostDisk.x), toPixel(hostDisk.y));
  EXPECT_EQ(guest.selected, 0);

  const TShar& shot = guest.match.state().disks[12];
  const int x = toPixel(shot.x), y = toPixel(shot.y);
  guest.Image1MouseDown(x, y);
  ASSERT_EQ(guest.selected, 12);
  const std::int64_t restsBefore = guest.network->restsCompared();
  guest.Image1MouseUp(x, y + 40);
  // The guest has taken the host's rest once its own is compared with it.
  ASSERT_TRUE(
      playUntil([&] { return host.network->personMayShoot() && guest.network->restsCompared() == restsBefore + 1; }));

  EXPECT_LT(host.match.state().disks[12].y, y - 40);
  EXPECT_EQ(host.match.stateHash(), guest.match.stateHash());
  EXPECT_TRUE(sameBoards(host, guest));
  EXPECT_FALSE(guest.Image1.Canvas.image() == opening);
  // The guest's own ticks reached the host's rest exactly.
  EXPECT_EQ(guest.network->corrections(), 0);
  EXPECT_EQ(guest.Lastmessage1.caption.value(), "Turn of Ann");
  EXPECT_EQ(host.Lastmessage1.caption.value(), "Your turn");
}

TEST_F(NetworkGameTest, AGuestWhoLeavesFindsTheMatchWhereItStoodOnJoiningAgain) {
  connect({"Ann", false, 0}, {"Bob", false, 0});
  ASSERT_TRUE(playUntil([&] { return guest.network->personMayShoot(); }));
  const TShar& shot = guest.match.state().disks[9];
  guest.Image1MouseDown(toPixel(shot.x), toPixel(shot.y));
  guest.Image1MouseUp(toPixel(shot.x) + 20, toPixel(shot.y) + 30);
  ASSERT_TRUE(playUntil([&] { return host.network->personMayShoot(); }));
  const std::uint64_t stood = host.match.stateHash();

  guest.LeaveNetwork1Click();
  // The leaver is back at a game of their own, with the menu of one.
  EXPECT_EQ(guest.network, nullptr);
  EXPECT_TRUE(guest.New1.enabled);
  EXPECT_TRUE(guest.JoinNetwork1.enabled);
  EXPECT_FALSE(guest.LeaveNetwork1.enabled);
  EXPECT_EQ(guest.Lastmessage1.caption.value(), "You have left the network game");
  ASSERT_TRUE(playUntil([&] { return host.held(); }));
  const std::string left = host.Lastmessage1.caption;
  EXPECT_EQ(left, "Bob left: chose to leave; the game waits for them to come back, or for a player with the code " +
                      host.network->shownCode() + " if they gave their seat up");
  EXPECT_FALSE(host.network->personMayShoot());
  EXPECT_FALSE(host.New1.enabled);

  // A wrong code gets nowhere and leaves the host's match as it stood.
  join({"Eve", false, 0}, "aaaaaaaaaa");
  ASSERT_TRUE(playUntil([&] { return guest.network == nullptr; }));
  EXPECT_EQ(guest.Lastmessage1.caption.value(), "The host did not let you in: wrong code");

  join({"Bob", false, 0});
  ASSERT_TRUE(playUntil([&] { return host.network->personMayShoot() && guest.network->holding() == false; }));
  EXPECT_EQ(host.Lastmessage1.caption.value(), "Bob has joined the game again. Your turn");
  EXPECT_EQ(host.match.stateHash(), stood);
  EXPECT_EQ(guest.match.stateHash(), stood);
  EXPECT_TRUE(sameBoards(host, guest));
}

TEST(NetworkTexts, SentencesJoinWithOneFullStop) {
  EXPECT_EQ(texts::turnNews("Joiny have wone last batle!", true, "Ann"), "Joiny have wone last batle! Your turn");
  EXPECT_EQ(texts::turnNews("Rejoined.", false, "Ann"), "Rejoined. Turn of Ann");
  EXPECT_EQ(texts::turnNews("Bob has joined the game", false, "Bob"), "Bob has joined the game. Turn of Bob");
  EXPECT_EQ(texts::turnNews("", true, "Ann"), "Your turn");
}

TEST_F(NetworkGameTest, ACutConnectionRejoinsByItselfAndPlayGoesOnWhereItStood) {
  Cutter cutter;
  connect({"Ann", false, 0}, {"Bob", false, 0}, &cutter);
  ASSERT_TRUE(playUntil([&] { return guest.network->personMayShoot(); }));
  const TShar& shot = guest.match.state().disks[10];
  guest.Image1MouseDown(toPixel(shot.x), toPixel(shot.y));
  guest.Image1MouseUp(toPixel(shot.x) - 10, toPixel(shot.y) + 40);
  ASSERT_TRUE(playUntil([&] { return host.network->personMayShoot() && !guest.match.state().moving; }));
  const std::uint64_t stood = host.match.stateHash();

  cutter.cut(false);
  ASSERT_TRUE(playUntil([&] { return guest.Lastmessage1.caption.value() == texts::kRejoining; }));
  EXPECT_TRUE(guest.held());
  ASSERT_TRUE(playUntil([&] { return !guest.network->holding() && !host.network->holding(); }));
  EXPECT_EQ(guest.Lastmessage1.caption.value(), "Rejoined. Turn of Ann");
  EXPECT_EQ(host.Lastmessage1.caption.value(), "Bob has joined the game again. Your turn");
  EXPECT_EQ(guest.match.stateHash(), stood);

  // Play goes on: the host's shot moves both boards to the same rest.
  const TShar& reply = host.match.state().disks[3];
  host.Image1MouseDown(toPixel(reply.x), toPixel(reply.y));
  host.Image1MouseUp(toPixel(reply.x) + 10, toPixel(reply.y) - 40);
  ASSERT_TRUE(playUntil([&] { return guest.network->personMayShoot(); }));
  EXPECT_NE(host.match.stateHash(), stood);
  EXPECT_EQ(guest.match.stateHash(), host.match.stateHash());
  EXPECT_TRUE(sameBoards(host, guest));

  // Cut for good, the joiner gives up after a minute and is back at a game of its own.
  cutter.cut(true);
  ASSERT_TRUE(playUntil([&] { return guest.network->rejoining(); }));
  guest.network->timePassed(std::int64_t{1} << 40);
  ASSERT_TRUE(playUntil([&] { return guest.network == nullptr; }));
  EXPECT_EQ(guest.Lastmessage1.caption.value().rfind("Could not rejoin: ", 0), 0u)
      << guest.Lastmessage1.caption.value();
  EXPECT_TRUE(guest.New1.enabled);
  EXPECT_TRUE(guest.JoinNetwork1.enabled);
}

TEST_F(NetworkGameTest, AJoinWhereNobodyListensEndsInTheJoinersOwnGame) {
  QTcpServer probe;  // a port of the loopback that nobody listens on once the probe is gone
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
  const QUrl nowhere(QStringLiteral("ws://127.0.0.1:%1").arg(probe.serverPort()));
  probe.close();
  guest.joinNetworkGame("aaaaaaaaaa", {"Bob", false, 0}, std::make_unique<WebSocketGuestLink>(nowhere));
  EXPECT_TRUE(guest.held());
  EXPECT_FALSE(guest.JoinNetwork1.enabled);
  ASSERT_TRUE(playUntil([&] { return guest.network == nullptr; }));
  EXPECT_EQ(guest.Lastmessage1.caption.value().rfind("The network game could not start: ", 0), 0u);
  EXPECT_FALSE(guest.held());
  EXPECT_TRUE(guest.JoinNetwork1.enabled);
}

TEST_F(NetworkGameTest, TwoComputersFinishAMatchAndBothWriteTheHostsRecord) {
  connect({"Ann", true, -1}, {"Bob", true, -2});
  // Each form appends the record of the match when it hears of its end.
  const auto records = [] {
    const std::string history = readFile("history.txt");
    int count = 0;
    for (std::size_t at = history.find("The WINNER"); at != std::string::npos; at = history.find("The WINNER", at + 1))
      ++count;
    return count;
  };
  // Two matches take some 260 rests; a broken rule of the match fails here rather than playing on.
  const std::int64_t mostRests = 1000;
  ASSERT_TRUE(playUntil([&] { return records() == 2 || guest.network->restsCompared() > mostRests; }, 240));
  ASSERT_EQ(records(), 2) << "no end of two matches after " << guest.network->restsCompared() << " rests";
  // Both forms share the folder: the host's record, then the guest's, alike.
  const std::string history = readFile("history.txt");
  const std::string record = history.substr(0, history.size() / 2);
  EXPECT_EQ(history, record + record);
  EXPECT_NE(record.find(" | Comp 1 l:-1 / Comp 2 l:-2 | The beginner: Comp 1 l:-1\r\nThe WINNER: Comp "),
            std::string::npos)
      << record;
  EXPECT_EQ(guest.network->corrections(), 0);
  EXPECT_GT(guest.network->restsCompared(), 10);
}

}  // namespace
