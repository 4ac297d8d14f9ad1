// The real widgets of the main window on Qt's offscreen platform: the menu, the
// options panel, the sizes, the settings on close and the double click on the board.
#include "window/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "form_fixture.h"
#include "window/widget_helpers.h"

namespace {

// Separators become "-", so a single list comparison checks the captions, their order and the
// grouping of a menu together.
QStringList texts(const QList<QAction*>& actions) {
  QStringList list;
  for (const QAction* a : actions) list << (a->isSeparator() ? QStringLiteral("-") : a->text());
  return list;
}

// The window is built on the first call of window(), not in SetUp, so a test can first put a
// settings file or an obstacle in the folder the window starts from.
class MainWindowTest : public FormTest {
 protected:
  // A widget or menu item of the window, or a control of its client area.
  template <typename T>
  T* find(const char* name) {
    // findChild searches below one object, so a name not found under the window is looked up again
    // under the client area.
    T* found = window().findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr) found = window().clientArea()->findChild<T*>(QString::fromLatin1(name));
    // ASSERT_NE cannot stand in a function that returns a value. A missing name is therefore
    // reported here and the null pointer still goes back to the caller.
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  // Builds the window on first use and returns the same one until TearDown. Whatever the window
  // must find at its start has to be in place before the first call, which may be hidden in find()
  // or clientSize().
  MainWindow& window() {
    if (!window_) window_ = std::make_unique<MainWindow>();
    return *window_;
  }
  QSize clientSize() { return window().clientArea()->size(); }
  // Lets a posted layout request resize the window.
  void settle() {
    // Posted events are delivered first, because a layout request waits in the queue until then;
    // activate() then lays the window out at once if it is still due. Without this a size read
    // just after opening the panel could be the old one.
    QCoreApplication::sendPostedEvents();
    window().layout()->activate();
  }
  // Shows the text of the modal message box that `action` opens, then closes it.
  QString messageBoxText(const std::function<void()>& action) {
    QString text;
    // The timer is set before the action runs, because a modal box keeps action() from returning
    // while its own event loop runs. The zero timeout fires inside that loop, where the box is the
    // active modal widget.
    QTimer::singleShot(0, [&text] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        text = box->text();
        // Accepting the box ends its event loop, which lets action() return and the test go on.
        box->accept();
      }
    });
    action();
    return text;
  }
  // Sends the focus-out event straight to the widget, so a test picks the reason itself and needs
  // neither a shown window nor a real change of focus.
  static void leave(QWidget* widget, Qt::FocusReason reason) {
    QFocusEvent out(QEvent::FocusOut, reason);
    QApplication::sendEvent(widget, &out);
  }
  void TearDown() override {
    // The window goes before the base fixture cleans up. Left to the member's destructor it would
    // outlive FormTest::TearDown and close after the base's state is gone.
    window_.reset();
    FormTest::TearDown();
  }

 private:
  std::unique_ptr<MainWindow> window_;
};

TEST_F(MainWindowTest, MenuTreeCaptionsShortcutAndStates) {
  QMenuBar* bar = window().menuBar();
  const QList<QAction*> top = bar->actions();
  // An assertion that ends the test, since the lines below index the list up to 3.
  ASSERT_EQ(top.size(), 4);
  EXPECT_EQ(texts(top).mid(0, 3), QStringList({"&Game", "&Options", "&?"}));
  // The caption goes on after this text with a part that differs from run to run, so just its
  // start is compared.
  EXPECT_TRUE(top[3]->text().startsWith("The game was successfully loaded at ")) << top[3]->text().toStdString();
  EXPECT_TRUE(top[3]->font().bold()) << "the last-message item is the default item";
  EXPECT_EQ(texts(top[0]->menu()->actions()),
            QStringList({"&New", "&Pause", "&Take back", "&Watch again", "&Hint", "-",
                         QString::fromUtf8("H&ost a network game\u2026"),
                         QString::fromUtf8("&Join a network game\u2026"), "&Leave the network game", "-", "E&xit"}));
  EXPECT_EQ(texts(top[1]->menu()->actions()), QStringList({"Show &options", "&Full screen", "&Save sceen"}));
  EXPECT_EQ(texts(top[2]->menu()->actions()), QStringList({"&Help", "&About"}));

  // The items are looked up by object name, not by caption, since the caption of an item such as
  // Pause1 changes with the state of the game.
  QAction* pause = find<QAction>("Pause1");
  EXPECT_EQ(pause->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
  EXPECT_TRUE(pause->isCheckable());
  EXPECT_FALSE(pause->isChecked());
  EXPECT_TRUE(find<QAction>("Help1")->isEnabled());
  EXPECT_EQ(find<QAction>("Help1")->shortcut(), QKeySequence(Qt::Key_F1));
  EXPECT_EQ(find<QAction>("New1")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
  EXPECT_EQ(find<QAction>("Exit1")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
  EXPECT_EQ(find<QAction>("FullScreen1")->shortcut(), QKeySequence(Qt::Key_F11));
  // The practice items, greyed while the first battle waits for its first tick.
  struct Practice {
    const char* name;
    QKeySequence shortcut;
  };
  for (const Practice& p : {Practice{"TakeBack1", QKeySequence(Qt::CTRL | Qt::Key_Z)},
                            Practice{"WatchAgain1", QKeySequence(Qt::CTRL | Qt::Key_R)},
                            Practice{"Hint1", QKeySequence(Qt::CTRL | Qt::Key_H)}}) {
    QAction* item = find<QAction>(p.name);
    EXPECT_EQ(item->shortcut(), p.shortcut) << p.name;
    EXPECT_FALSE(item->isEnabled()) << p.name;
  }
  // Only a network game can be left.
  EXPECT_TRUE(find<QAction>("HostNetwork1")->isEnabled());
  EXPECT_TRUE(find<QAction>("JoinNetwork1")->isEnabled());
  EXPECT_FALSE(find<QAction>("LeaveNetwork1")->isEnabled());
  EXPECT_TRUE(find<QAction>("About1")->isEnabled());
  EXPECT_EQ(window().windowTitle(), "Form1");
}

TEST_F(MainWindowTest, CtrlPPausesAndThePauseItemResumes) {
  window().show();
  window().activateWindow();
  // Qt hands a shortcut to the active window, so without this wait the key press below could be
  // lost and the test would fail for the wrong reason.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
  QTest::keyClick(&window(), Qt::Key_P, Qt::ControlModifier);
  QAction* pause = find<QAction>("Pause1");
  QAction* message = find<QAction>("Lastmessage1");
  // Both sides are checked: the form's own control, which holds the state, and the QAction that
  // shows it.
  EXPECT_TRUE(window().form().Pause1.checked);
  EXPECT_TRUE(pause->isChecked());
  EXPECT_EQ(pause->text(), "Un&Pause");
  // The last message shows as it stands, its "&" no access key.
  EXPECT_EQ(message->text(), "The game was &&Paused");

  pause->trigger();
  EXPECT_FALSE(window().form().Pause1.checked);
  EXPECT_FALSE(pause->isChecked());
  EXPECT_EQ(pause->text(), "&Pause");
  EXPECT_EQ(message->text(), "The game was Un&&Paused");
}

TEST_F(MainWindowTest, TheLastMessageItemAndAboutOpenMessageBoxes) {
  // The caption is kept as it was at the start and serves twice: as the expected text of the box,
  // and to show that neither About nor Savesceen1 leaves a new message.
  const QString loaded = find<QAction>("Lastmessage1")->text();
  EXPECT_EQ(messageBoxText([&] { find<QAction>("Lastmessage1")->trigger(); }), "Last message: " + loaded);
  EXPECT_TRUE(messageBoxText([&] { find<QAction>("About1")->trigger(); }).contains("Disk Battle"));
  EXPECT_EQ(find<QAction>("Lastmessage1")->text(), loaded);
  find<QAction>("Savesceen1")->trigger();  // does nothing at all
  EXPECT_EQ(find<QAction>("Lastmessage1")->text(), loaded);
}

TEST_F(MainWindowTest, OpeningAndClosingThePanelResizesTheWindow) {
  auto* panel = find<QGroupBox>("GroupBox1");
  settle();
  // 525 x 461 is the client area with the panel closed. Open, it grows to 777, the panel's left
  // edge at 528 plus its width of 249; the height stays the same.
  EXPECT_EQ(clientSize(), QSize(525, 461));
  // The window is not shown in this test, so isVisible() would be false in either state.
  // isVisibleTo() tells whether the panel would show if the window did.
  EXPECT_FALSE(panel->isVisibleTo(&window()));

  find<QAction>("Showoptions1")->trigger();
  settle();
  EXPECT_TRUE(panel->isVisibleTo(&window()));
  EXPECT_EQ(clientSize(), QSize(777, 461));
  EXPECT_EQ(panel->geometry(), QRect(528, 0, 249, 460));
  EXPECT_EQ(panel->title(), "Options");
  EXPECT_TRUE(panel->font().bold());
  EXPECT_EQ(find<QAction>("Lastmessage1")->text(), "The game was paused");
  EXPECT_EQ(find<QLabel>("Panel5")->text(), "Player1 (Player1) color");
  EXPECT_EQ(find<QLabel>("Panel6")->text(), "Player2 (Player2) color");
  EXPECT_EQ(find<QCheckBox>("CheckBox1")->font().pixelSize(), 16);
  EXPECT_FALSE(find<QCheckBox>("CheckBox1")->font().bold());
  EXPECT_TRUE(find<QPushButton>("BtnClose1")->font().bold());
  EXPECT_EQ(find<QSlider>("TrackBar1")->minimum(), -4);
  EXPECT_EQ(find<QSlider>("TBRnd1")->maximum(), 8);

  find<QPushButton>("BtnClose1")->click();
  settle();
  EXPECT_FALSE(panel->isVisibleTo(&window()));
  EXPECT_EQ(clientSize(), QSize(525, 461));
  EXPECT_EQ(find<QAction>("Lastmessage1")->text(), "The changes will be applied in a new gamse");
}

TEST_F(MainWindowTest, EscapeAndEnterCloseThePanelWhereverTheFocusIs) {
  window().show();
  window().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
  auto* panel = find<QGroupBox>("GroupBox1");
  struct Case {
    Qt::Key key;
    const char* focus;  // the widget with the keyboard focus; none: the window's
  };
  // A round opens the panel again, moves the focus and presses one key, so the three cases also
  // show that closing by key leaves the panel ready to open once more.
  for (const Case c :
       {Case{Qt::Key_Escape, nullptr}, Case{Qt::Key_Return, "Edit1"}, Case{Qt::Key_Enter, "TrackBar2"}}) {
    find<QAction>("Showoptions1")->trigger();
    settle();
    // Without an open panel the check after the key press would pass on its own.
    ASSERT_TRUE(panel->isVisible());
    // The cast gives both branches of the conditional the same pointer type.
    QWidget* target = c.focus ? find<QWidget>(c.focus) : static_cast<QWidget*>(&window());
    target->setFocus();
    QTest::keyClick(target, c.key);
    settle();
    EXPECT_FALSE(panel->isVisible()) << c.key;
    EXPECT_EQ(window().form().Lastmessage1.caption.value(), "The changes will be applied in a new gamse");
  }
  // With the panel hidden the keys do nothing.
  window().form().setLastMessage("Told");
  // Closing the panel writes its own last message, as the loop above shows, so "Told" still
  // standing proves that Escape did not run the closing code a second time.
  QTest::keyClick(&window(), Qt::Key_Escape);
  EXPECT_EQ(window().form().Lastmessage1.caption.value(), "Told");
}

TEST_F(MainWindowTest, TheStandingShowsUnderTheBoardAndHelpOpensAPage) {
  window().show();
  window().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
  settle();
  auto* standing = find<QLabel>("Standing1");
  EXPECT_TRUE(standing->isVisible());
  EXPECT_EQ(standing->text(), "Battle 1: 0 won by Player1, 0 by Player2; the lines stand on rows 1 and 8");
  // QRect::bottom() is top + height - 1, so an area 461 high that starts at 0 ends at 460, and one
  // pushed down by the menu bar ends lower still.
  EXPECT_GE(window().centralWidget()->geometry().bottom(), 460) << "the client area keeps its size";
  // The label's top is mapped into window coordinates, the ones the central widget's geometry
  // uses, so the two can be compared.
  EXPECT_LE(window().centralWidget()->geometry().bottom(), standing->mapTo(&window(), QPoint(0, 0)).y());
  QString helpText;
  // As in messageBoxText, the timer is set first: the key press below does not return until the
  // help page is closed, and this callback is what reads and closes it.
  QTimer::singleShot(0, [&helpText] {
    if (QWidget* page = QApplication::activeModalWidget()) {
      if (auto* text = page->findChild<QLabel*>("HelpText")) helpText = text->text();
      page->close();
    }
  });
  QTest::keyClick(&window(), Qt::Key_F1);
  EXPECT_TRUE(helpText.contains("Ctrl+N  Game > New")) << helpText.toStdString();
}

TEST_F(MainWindowTest, PanelWidgetsChangeTheFormsControls) {
  TForm1& form = window().form();
  find<QAction>("Showoptions1")->trigger();
  auto* bar = find<QProgressBar>("ProgressBar1");

  auto* skill2 = find<QSlider>("TrackBar2");
  skill2->setValue(-3);
  EXPECT_EQ(form.TrackBar2.position(), -3);
  // The bar follows the control being moved: the slider at -3 shows as 6 here, and the random
  // slider at 5 shows as 5 below.
  EXPECT_EQ(bar->value(), 6);
  leave(skill2, Qt::ActiveWindowFocusReason);  // another window took the focus: still on the track bar
  EXPECT_EQ(bar->value(), 6);
  // Leaving by Tab is a real departure from the slider and clears the bar, unlike the loss of
  // focus to another window just above.
  leave(skill2, Qt::TabFocusReason);
  EXPECT_EQ(bar->value(), 0);
  find<QSlider>("TBRnd1")->setValue(5);
  EXPECT_EQ(bar->value(), 5);

  auto* edit = find<QLineEdit>("Edit1");
  edit->selectAll();
  // The text reaches the form as typed, outer spaces and slash included. It is cleaned when the
  // field loses the focus, which turns " Ann/a " into "Anna" in both the form and the widget.
  QTest::keyClicks(edit, " Ann/a ");
  EXPECT_EQ(form.Edit1.text, " Ann/a ");
  leave(edit, Qt::MouseFocusReason);
  EXPECT_EQ(form.Edit1.text, "Anna");
  EXPECT_EQ(edit->text(), "Anna");

  find<QCheckBox>("CheckBox2")->click();
  EXPECT_TRUE(form.CheckBox2.checked);

  // The real colour dialog is replaced by a function that answers at once, since a modal dialog
  // would stop the test.
  form.desktop.chooseColor = [](TColor) { return std::optional<TColor>(0x00FFFF); };
  auto* table = find<QLabel>("Panel2");
  QTest::mouseDClick(table, Qt::LeftButton);
  EXPECT_EQ(form.Panel2.color, 0x00FFFFu);
  // A TColor holds blue, green and red from its high byte to its low one, so 0x00FFFF has no blue
  // and full green and red: yellow, which is (255, 255, 0) in QColor's order.
  EXPECT_EQ(table->palette().color(QPalette::Window), QColor(255, 255, 0));

  find<QPushButton>("BtnClose1")->click();
  // The bar still stood at 5 from the random slider, so 0 shows that closing the panel resets it.
  EXPECT_EQ(bar->value(), 0);
}

// The game changes a control outside any event of the window, with no tick or
// event to follow: its widget shows the change at once.
TEST_F(MainWindowTest, AControlChangedByTheGameShowsOnItsWidgetAtOnce) {
  TForm1& form = window().form();
  auto background = [this](const char* name) { return find<QWidget>(name)->palette().color(QPalette::Window); };
  const QColor yellow(255, 255, 0);
  struct Case {
    const char* control;
    std::function<void()> change;
    std::function<bool()> shown;
  };
  // The cases run in turn on one window and the changes pile up, so a new case needs a control or
  // a value that no earlier one has already put in place.
  const Case cases[] = {
      {"Panel1", [&] { form.Panel1.color = 0x00FFFF; }, [&] { return background("Panel1") == yellow; }},
      {"ProgressBar1", [&] { form.ProgressBar1.setPosition(7); },
       [&] { return find<QProgressBar>("ProgressBar1")->value() == 7; }},
      {"Pause1",
       [&] {
         form.Pause1.checked = true;
         form.Pause1.caption = "Un&Pause";
       },
       [&] { return find<QAction>("Pause1")->isChecked() && find<QAction>("Pause1")->text() == "Un&Pause"; }},
      {"Hint1", [&] { form.Hint1.enabled = true; }, [&] { return find<QAction>("Hint1")->isEnabled(); }},
      {"Lastmessage1", [&] { form.Lastmessage1.caption = "Told"; },
       [&] { return find<QAction>("Lastmessage1")->text() == "Told"; }},
      {"GroupBox1", [&] { form.GroupBox1.visible = true; },
       [&] { return find<QGroupBox>("GroupBox1")->isVisibleTo(&window()) && clientSize() == QSize(777, 461); }},
      {"CheckBox3", [&] { form.CheckBox3.checked = true; }, [&] { return find<QCheckBox>("CheckBox3")->isChecked(); }},
      {"CheckBox1", [&] { form.CheckBox1.color = 0x00FFFF; }, [&] { return background("CheckBox1") == yellow; }},
      {"Edit2", [&] { form.Edit2.text = "Zed"; }, [&] { return find<QLineEdit>("Edit2")->text() == "Zed"; }},
      {"Panel4",
       [&] {
         form.Panel4.caption = "Ink";
         form.Panel4.color = 0x00FFFF;
       },
       [&] { return find<QLabel>("Panel4")->text() == "Ink" && background("Panel4") == yellow; }},
      {"TrackBar2", [&] { form.TrackBar2.setPosition(-2); }, [&] { return find<QSlider>("TrackBar2")->value() == -2; }},
  };
  for (const Case& c : cases) {
    // Checked before the change, so that a value the widget had from the start cannot pass for an
    // update. No event is processed between change() and the second check.
    EXPECT_FALSE(c.shown()) << c.control << " shows the change before it is made";
    c.change();
    EXPECT_TRUE(c.shown()) << c.control;
  }
}

// The real timer runs while a tick moves something: during a shot or a replay,
// not at rest and not while the pause or the options panel holds the game.
TEST_F(MainWindowTest, TheRealTimerRunsOnlyWhileATickMovesSomething) {
  TForm1& form = window().form();
  auto* timer = find<QTimer>("Timer1");
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->interval(), 5);
  EXPECT_TRUE(timer->isActive()) << "the first tick of a battle passes the turn";
  // The first tick has work to do, so the game is brought to rest before the timer can be expected
  // to stand still.
  runUntilStopped(form);
  EXPECT_FALSE(timer->isActive()) << "at rest";

  // The disk has to belong to the side to move: 4 for turn 0, 12 for the other.
  const int disk = stateOf(form).turn == 0 ? 4 : 12;
  form.selected = disk;
  // Setting selected stands in for the press on the disk, and the release 40 px to the left of its
  // centre fires it.
  form.Image1MouseUp(static_cast<int>(stateOf(form).disks[disk].x) - 40, static_cast<int>(stateOf(form).disks[disk].y));
  EXPECT_TRUE(timer->isActive()) << "a shot";
  form.Pause1Click();
  EXPECT_FALSE(timer->isActive()) << "a shot paused";
  form.Showoptions1Click();
  // This second click lifts the pause while the panel is open, so the panel alone now holds the
  // shot. Closing it below sets the timer going again.
  form.Pause1Click();
  EXPECT_FALSE(timer->isActive()) << "a shot with the options panel open";
  form.BtnClose1Click();
  EXPECT_TRUE(timer->isActive()) << "a shot going on";
  runUntilStopped(form);
  EXPECT_FALSE(timer->isActive()) << "at rest after the shot";

  // The game is paused at rest first, so the replay that follows shows that the timer can run in a
  // paused game.
  form.Pause1Click();
  form.WatchAgain1Click();
  EXPECT_TRUE(timer->isActive()) << "a replay, which the pause does not hold";
  form.Image1MouseDown(0, 0);  // ends the replay
  EXPECT_FALSE(timer->isActive()) << "a paused game at rest";
  form.WatchAgain1Click();
  // A new match would start the timer for its first tick, as at the top of this test. Started
  // during a replay in a paused game it stays still, so the pause outlives both.
  find<QAction>("New1")->trigger();
  EXPECT_FALSE(timer->isActive()) << "a new match, paused";
}

// The practice items follow the match through the window's own ticks: greyed
// while a shot moves, ready once it rests, greyed again once it is taken back.
TEST_F(MainWindowTest, ThePracticeItemsFollowAShotToRestAndBack) {
  window().show();  // the board takes its size with the window's
  settle();
  TForm1& form = window().form();
  QAction* takeBack = find<QAction>("TakeBack1");
  QAction* watchAgain = find<QAction>("WatchAgain1");
  // qWaitFor keeps the event loop running, so the ticks come from the window's real timer and not
  // from runUntilStopped.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form.Timer1.enabled(); }));
  const int disk = stateOf(form).turn == 0 ? 4 : 12;
  const QPointF at(static_cast<double>(stateOf(form).disks[disk].x), static_cast<double>(stateOf(form).disks[disk].y));
  QWidget* board = find<QWidget>("Image1");
  QTest::mousePress(board, Qt::LeftButton, {}, at.toPoint());
  // The release is 15 px to the right of the press, a short drag that fires the disk through the
  // widget's own mouse events.
  QTest::mouseRelease(board, Qt::LeftButton, {}, at.toPoint() + QPoint(15, 0));
  EXPECT_TRUE(form.Timer1.enabled());
  EXPECT_FALSE(takeBack->isEnabled()) << "the disks move";
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form.Timer1.enabled(); }));
  EXPECT_TRUE(takeBack->isEnabled());
  EXPECT_TRUE(watchAgain->isEnabled());
  takeBack->trigger();
  EXPECT_FALSE(takeBack->isEnabled()) << "the battle's only shot was taken back";
  EXPECT_FALSE(watchAgain->isEnabled()) << "the battle has no shot left to watch";
}

TEST_F(MainWindowTest, StartsWhereTheSettingsSayAndWritesThemOnEveryClose) {
  // The file is written before the first window() call builds the window. The first value is the
  // random slider's, "Zed" the second name, and the lines -50 and 30 the window's position.
  writeFile("tarvik.cfg",
            "5 Random\r\n0\r\n0\r\n0\r\n0\r\nPlayer1\r\n0\r\n0\r\nZed\r\n32768\r\n32896\r\n0\r\n255\r\n16711680\r\n"
            "-50 Position\r\n30\r\n");
  EXPECT_EQ(window().pos(), QPoint(-50, 30));
  EXPECT_EQ(find<QSlider>("TBRnd1")->value(), 5);
  EXPECT_EQ(find<QLineEdit>("Edit2")->text(), "Zed");

  window().show();
  // The window is moved away from the stored place, so that 200 and 100 in the file can come from
  // nowhere but the new position.
  window().move(200, 100);
  QCoreApplication::processEvents();
  find<QAction>("Exit1")->trigger();
  EXPECT_FALSE(window().isVisible());
  const std::string written = readFile("tarvik.cfg");
  EXPECT_NE(written.find("5 Random\r\n"), std::string::npos) << written;
  EXPECT_NE(written.find("\r\nZed\r\n"), std::string::npos) << written;
  EXPECT_NE(written.find("\r\n200 Position\r\n100\r\n"), std::string::npos) << written;

  // With the old file gone, finding it again after close() proves that this way out writes the
  // settings too, and not just the Exit item.
  std::filesystem::remove("tarvik.cfg");
  window().show();
  window().close();  // the system's close
  EXPECT_TRUE(std::filesystem::exists("tarvik.cfg"));
}

TEST_F(MainWindowTest, ADoubleClickFiresTheDiskThenSavesTheBoard) {
  window().show();  // the board takes its size with the window's
  settle();
  TForm1& form = window().form();
  runUntilStopped(form);
  const int disk = stateOf(form).turn == 0 ? 3 : 11;
  const QPointF at(static_cast<double>(stateOf(form).disks[disk].x), static_cast<double>(stateOf(form).disks[disk].y));
  bool firedFirst = false;
  form.desktop.chooseSaveFile = [&](const std::string& filter) -> std::optional<std::string> {
    // Recorded while the dialog is being asked for, the one moment that tells whether the shot was
    // already under way before the save began.
    firedFirst = form.Timer1.enabled() && stateOf(form).disks[disk].speed < 1.0L;
    EXPECT_EQ(fileDialogFilter(filter), "Bitmaps (*.bmp)");
    // The name is given without an ending, and the file looked for below is board.bmp, so the
    // ending has to be added on the way.
    return (dir_ / "board").string();
  };
  // What Qt sends for a double click: press, release, double click, release.
  QWidget* board = find<QWidget>("Image1");
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                            QEvent::MouseButtonRelease}) {
    // A Qt mouse event carries the button that caused it and the buttons still held. On a release
    // the left button is the cause but is no longer down, hence NoButton.
    QMouseEvent event(type, at, board->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(board, &event);
  }
  EXPECT_TRUE(firedFirst) << "the first click fires the disk before the dialog opens";
  EXPECT_TRUE(std::filesystem::exists("board.bmp"));
  // The second press must not leave the disk picked up once the dialog has closed.
  EXPECT_EQ(form.selected, 0);
}

TEST_F(MainWindowTest, OnlyThePrimaryButtonsDoubleClickSavesOrPicksAColour) {
  TForm1& form = window().form();
  int saveDialogs = 0, colourDialogs = 0;
  form.desktop.chooseSaveFile = [&](const std::string&) -> std::optional<std::string> {
    ++saveDialogs;
    // An empty answer is that of a cancelled dialog, so the test counts the questions without
    // writing a file or changing a colour.
    return std::nullopt;
  };
  form.desktop.chooseColor = [&](TColor) -> std::optional<TColor> {
    ++colourDialogs;
    return std::nullopt;
  };
  auto doubleClick = [](QWidget* widget, Qt::MouseButton button) {
    const QPointF at(5, 5);
    QMouseEvent event(QEvent::MouseButtonDblClick, at, widget->mapToGlobal(at), button, button, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
  };
  for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
    doubleClick(find<QWidget>("Image1"), button);
    doubleClick(find<QWidget>("Panel2"), button);
  }
  EXPECT_EQ(saveDialogs, 0);
  EXPECT_EQ(colourDialogs, 0);
  // The left button has to raise both counts to 1; otherwise the zeros above could just mean that
  // the events never reached the widgets.
  doubleClick(find<QWidget>("Image1"), Qt::LeftButton);
  doubleClick(find<QWidget>("Panel2"), Qt::LeftButton);
  EXPECT_EQ(saveDialogs, 1);
  EXPECT_EQ(colourDialogs, 1);
}

TEST_F(MainWindowTest, AFailedSaveShowsTheErrorAndTheGameGoesOn) {
  // An ordinary file stands where the path needs a folder, so the save fails whatever rights the
  // test runs with.
  writeFile("not-a-folder", "x");
  window().form().desktop.chooseSaveFile = [](const std::string&) {
    return std::optional<std::string>("not-a-folder/board");
  };
  const QString text = messageBoxText([&] {
    QMouseEvent event(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(find<QWidget>("Image1"), &event);
  });
  // The message has to name the file with its added ending, the one that was really tried.
  EXPECT_TRUE(text.contains("not-a-folder/board.bmp")) << text.toStdString();
  // The game goes on: the side to move can still fire a shot.
  TForm1& form = window().form();
  runUntilStopped(form);
  // Again a disk of the side to move, here the first of its eight: 1 for turn 0, otherwise 9.
  form.selected = stateOf(form).turn == 0 ? 1 : 9;
  form.Image1MouseUp(0, 0);
  EXPECT_TRUE(form.Timer1.enabled());
}

TEST_F(MainWindowTest, OptionsLostAtTheExitAreShownBeforeTheWindowCloses) {
  std::filesystem::remove("tarvik.cfg");
  // A folder under the settings file's name keeps a file from being opened there for writing, so
  // saving the options must fail.
  std::filesystem::create_directory("tarvik.cfg");
  const QString text = messageBoxText([&] { find<QAction>("Exit1")->trigger(); });
  EXPECT_TRUE(text.startsWith("The options could not be saved in tarvik.cfg: ")) << text.toStdString();
  EXPECT_TRUE(window().form().settingsLostOnClose);
}

// At its natural size the window shows the client area exactly as the client
// draws itself, and the board exactly as its picture.
TEST_F(MainWindowTest, AtScaleOneTheClientAreaIsDrawnPixelForPixel) {
  window().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
  settle();
  QWidget* view = window().centralWidget();
  // The pixel comparison holds at scale one alone, so any other size ends the test here.
  ASSERT_EQ(view->size(), QSize(525, 461));
  // Both pictures are brought to the same pixel format, so that a difference in format or alpha
  // does not count as one in colour.
  const QImage shown = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QImage own = window().clientArea()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // The board fills the right part of the client area, from x = 64 to the edge at 64 + 461 = 525,
  // over the full height.
  const QRect board(64, 0, 461, 461);
  int differing = 0;
  for (int y = 0; y < shown.height(); ++y) {
    // Adds 1 for a pixel outside the board that differs. Counting gives one failure with a number
    // instead of thousands of messages.
    for (int x = 0; x < shown.width(); ++x) differing += !board.contains(x, y) && shown.pixel(x, y) != own.pixel(x, y);
  }
  EXPECT_EQ(differing, 0) << "the turn panel and the bar are not drawn as they draw themselves";
  EXPECT_TRUE(shown.copy(board) == window().form().Image1.Canvas.image()) << "the board is not its picture";
}

// A stored size opens the window at its scale; the window grows to the right with
// the options panel at that scale, and a size the player gives it is stored.
TEST_F(MainWindowTest, TheStoredSizeOpensTheWindowAndThePlayersSizeIsStored) {
  writeFile("tarvik.cfg",
            "0\r\n0\r\n0\r\n0\r\n0\r\nPlayer1\r\n0\r\n0\r\nPlayer2\r\n32768\r\n32896\r\n0\r\n255\r\n16711680\r\n"
            "10\r\n20\r\n738 Size\r\n");
  window().show();
  settle();
  QWidget* view = window().centralWidget();
  // The stored number is the height of the view and the width follows from it: 525 * 738 / 461 is
  // 840.5 cut to two figures less, about 840.46, so 840.
  EXPECT_EQ(view->size(), QSize(840, 738));
  find<QAction>("Showoptions1")->trigger();
  settle();
  // The same scale applied to the wider client area: 777 * 738 / 461 is about 1243.9, rounded to
  // 1244.
  EXPECT_EQ(view->size(), QSize(1244, 738));
  EXPECT_EQ(clientSize(), QSize(777, 461)) << "the client area keeps its own pixels";
  find<QPushButton>("BtnClose1")->click();
  settle();
  EXPECT_EQ(view->size(), QSize(840, 738));

  // A size of no whole scale, wider than the client: it fits the height.
  window().resize(1200, 700 + window().menuBar()->height() + window().statusBar()->height());
  // At 700 px high the scale is 700 / 461, about 1.52, and the client needs some 797 of the 1200
  // px. The height therefore sets the scale, and 700 is the size to be stored.
  settle();
  find<QAction>("Exit1")->trigger();
  const std::string written = readFile("tarvik.cfg");
  EXPECT_TRUE(written.ends_with("\r\n20\r\n700 Size\r\n")) << written;
}

TEST_F(MainWindowTest, WithNoStoredSizeTheWindowOpensAtAWholeScaleAndF11GoesFullScreen) {
  window().show();
  settle();
  // The offscreen screen is 800 x 600: scale 1.
  EXPECT_EQ(window().centralWidget()->size(), QSize(525, 461));
  QAction* fullScreen = find<QAction>("FullScreen1");
  fullScreen->trigger();
  EXPECT_TRUE(window().isFullScreen());
  EXPECT_TRUE(fullScreen->isChecked());
  fullScreen->trigger();
  EXPECT_FALSE(window().isFullScreen());
  EXPECT_FALSE(fullScreen->isChecked());
  // Neither going full screen nor coming back is a size the player chose.
  find<QAction>("Exit1")->trigger();
  // A stored size has a line ending in "Size", so the word must be missing from the file.
  EXPECT_EQ(readFile("tarvik.cfg").find("Size"), std::string::npos);
}

TEST_F(MainWindowTest, TheMenuBarShowsAsMuchOfTheLastMessageAsFits) {
  window().show();
  settle();
  // A network game's message ends in its code, which stays in sight.
  const std::string message = "Tom & Jerry " + std::string(120, 'm') + " with the code abcde-fghjk";
  window().form().Lastmessage1.caption = message;
  QAction* item = find<QAction>("Lastmessage1");
  QMenuBar* bar = window().menuBar();
  // Copied now, because the caption of the item changes when the window grows further down.
  const QString shown = item->text();
  // The message is 158 characters long. The cut falls in the run of m's: the start and the code at
  // the end survive around an ellipsis, and fewer than 120 characters remain. The "&" is doubled
  // so that the menu shows it as it is.
  EXPECT_TRUE(shown.startsWith("Tom && Jerry mmm") && shown.contains(QChar(0x2026)) &&
              shown.endsWith("the code abcde-fghjk") && shown.size() < 120)
      << shown.toStdString();
  EXPECT_TRUE(bar->actionGeometry(item).isValid());
  EXPECT_LE(bar->actionGeometry(item).right(), bar->width());
  // A wider window shows more of it; chosen, it shows whole.
  window().resize(window().width() * 3, window().height());
  settle();
  // The item's text is fitted again after the resize, with no new message to set it off.
  EXPECT_GT(item->text().size(), shown.size());
  // The box takes the whole message and not the shortened caption, with its "&" single again.
  EXPECT_EQ(messageBoxText([&] { item->trigger(); }), QString::fromStdString("Last message: " + message));
}

TEST(FileDialogFilter, TakesDescriptionsAndPatternPairs) {
  // The description already names its pattern in brackets, so the pattern is not added a second
  // time.
  EXPECT_EQ(fileDialogFilter("Bitmaps (*.bmp)|*.bmp"), "Bitmaps (*.bmp)");
  // Here the patterns are added in brackets, the semicolon between them becomes a space, and ";;"
  // parts the two filters, which is the form QFileDialog takes.
  EXPECT_EQ(fileDialogFilter("Pictures|*.bmp;*.png|All|*"), "Pictures (*.bmp *.png);;All (*)");
}

}  // namespace
