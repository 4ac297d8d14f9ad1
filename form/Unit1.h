// The game's main window as the game sees it: the match state, the disk table,
// the controls and every operation of the game. It needs no visible window:
// tests and the command-line tool drive it directly, the Qt front end shows it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "disk/Unit2_WC.h"
#include "engine/engine.h"
#include "form/network_game.h"
#include "match/board_picture.h"
#include "match/match.h"
#include "match/sounds.h"
#include "match/texts.h"
#include "options/options.h"
#include "play/play.h"
#include "toolkit/controls.h"

// What the game asks of the desktop; the front end provides real dialogs,
// tests provide their own answers. An unset callback answers "cancelled".
struct TDesktop {
  // The colour dialog: the colour chosen, or nothing when cancelled.
  std::function<std::optional<TColor>(TColor initial)> chooseColor;
  // The save-picture dialog: the file name chosen, or nothing when cancelled.
  std::function<std::optional<std::string>(const std::string& filter)> chooseSaveFile;
  // A message box.
  std::function<void(const std::string& text)> showMessage;
  // The general report of an error that an operation did not handle.
  std::function<void(const std::string& text)> reportError;
  // Closes the main window (the front end then calls FormClose).
  std::function<void()> closeWindow;
  // Repaints the whole window at once.
  std::function<void()> repaint;
  // Moves the main window to a screen position.
  std::function<void(int left, int top)> moveWindow;
  // Runs a function on the window's thread soon: work done on another thread reports back through it.
  std::function<void(std::function<void()>)> post;
  // Handles at once the input that has already reached the window (keys, clicks, menu commands).
  std::function<void()> handleArrivedInput;
  // Shows a page of text under a title: the help.
  std::function<void(const std::string& title, const std::string& text)> showPage;
  // Plays a sound of the game; none where the desktop has no sound.
  std::function<void(const SoundCue& cue)> playSound;
};

class TForm1 : private MatchObserver {
 public:
  TForm1();
  ~TForm1();
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // ---- controls -------------------------------------------------------
  TImage Image1{kPictureSize, kPictureSize};        // the board picture, shown
  TImage Image2{kBackgroundSize, kBackgroundSize};  // the background the board is restored from, hidden
  TImage Image3{105, 105};                          // scratch picture of the trial disks, hidden
  TPanel Panel1{texts::kTurn, clBtnFace};
  TProgressBar ProgressBar1{0, kBarSteps};
  TTimer Timer1;

  TGroupBox GroupBox1{texts::kOptions};
  TTrackBar TBRnd1{0, kHighestRandomFactor, 0};
  TCheckBox CheckBox3{texts::kRandomForCompOnly};
  TCheckBox CheckBox4{texts::kRandomFirstTurn, true};
  TCheckBox CheckBox1{texts::kCompName};
  TTrackBar TrackBar1{kLowestLevel, kHighestLevel, 0};
  TEdit Edit1{"Player1"};
  TCheckBox CheckBox2{texts::kCompName};
  TTrackBar TrackBar2{kLowestLevel, kHighestLevel, 0};
  TEdit Edit2{"Player2"};
  // Beside each level's track bar: the level's name and its place in strength
  // at the random factor the panel shows.
  Observed<std::string> LevelTitle1{""}, LevelPlace1{""};
  Observed<std::string> LevelTitle2{""}, LevelPlace2{""};
  TPanel Panel2{texts::kTableColor, clGreen};
  TPanel Panel3{texts::kLightSquaresColor, clOlive};
  TPanel Panel4{texts::kDarkSquaresColor, clBlack};
  TPanel Panel5{"Player1 color", clRed};
  TPanel Panel6{"Player2 color", clBlue};
  TCheckBox CheckBox5{texts::kSound, true};  // the game's sounds, on or off
  TColor ColorDialog1Color = clBlack;        // the colour dialog keeps the last colour chosen

  // The main menu; the front end builds its tree: Game1 holds New1, Pause1, the
  // practice items and the network items below, N1 and Exit1, Options1 holds Showoptions1 and Savesceen1, N2 holds
  // Help1 and About1.
  TMenuItem Game1{"&Game"};
  TMenuItem New1{texts::kNew};
  TMenuItem Pause1{texts::pauseCaption(false)};
  TMenuItem N1{"-"};
  TMenuItem Exit1{"E&xit"};
  TMenuItem Options1{"&Options"};
  TMenuItem Showoptions1{texts::kShowOptions};
  TMenuItem Savesceen1{"&Save sceen"};
  TMenuItem N2{"&?"};
  TMenuItem Help1{texts::kHelpItem};
  TMenuItem About1{texts::kAboutItem};
  TMenuItem Lastmessage1{texts::kLastMessage};
  // The match's standing beside the board, or how the last match ended until the next shot.
  TPanel Standing1{"", clBtnFace};
  static constexpr const char* kPictureFilter = "Bitmaps (*.bmp)|*.bmp";

  // Window position on the screen and automatic sizing.
  int Left = 122;
  int Top = 174;
  // The height of the client area on the screen, in screen pixels: 461 at the
  // natural size. 0 when no size is known; the window then picks its own.
  int ClientHeight = 0;
  bool AutoSize = false;

  TDesktop desktop;
  // Off: the settings and history files are neither read nor written (the command-line tool).
  bool useFiles = true;

  // ---- the match this form shows ------------------------------------------
  Match match;
  std::int32_t selected = 0;  // the disk pressed on and not yet released
  // The colour each disk is shown in, given at its battle's set-up; [0] is unused.
  std::array<TColor, kDisks + 1> diskColors{};

  // ---- start-up and match start --------------------------------------
  void FormCreate();
  void newgame();
  // Starts a match with `options`.
  void startMatch(const MatchOptions& options);
  std::string nameofplayer(std::uint8_t side) const;
  void showturn();

  // ---- board painting and battle set-up ------------------------------
  void paintBackground();
  void Button1Click();
  void drawNameBands();
  // Shows the match's standing, or the end of the match before it until the next shot.
  void showStanding();
  // The names of the sides as the last match ended, for its end notice.
  std::array<std::string, 2> endNames;
  void redraw();
  void drawDisk(int disk);
  // Restores the square of a disk centred at (x, y) from the background.
  void eraseDisk(long double x, long double y);

  // ---- tick and shot input --------------------------------------------
  void Timer1Timer();
  // Whether a tick finds the game held still: paused, or the options panel
  // open; a replay has the ticks to itself all the same.
  // A network game holds while the other player is missing.
  bool held() const {
    return (Pause1.checked || GroupBox1.visible || (network && network->holding())) && !match.replaying();
  }
  // In a network game the other player hears what holds this one's view still.
  void tellHeld() {
    if (!network) return;
    network->hold(Pause1.checked ? net::Held::kPaused : GroupBox1.visible ? net::Held::kOptions : net::Held::kNothing);
  }
  void Image1MouseDown(int X, int Y);
  void Image1MouseMove(int X, int Y);
  void Image1MouseUp(int X, int Y);

  // ---- battle and match outcome ---------------------------------------
  bool endtest() { return match.endtest(); }

  // ---- computer players: adapters that fire what the engine chooses ------
  void compturn();
  void coolcomp1();
  void coolcomp2();
  void coolcomp3(std::int8_t level);
  void fuckingcoolcomp(std::int8_t level);
  void mastercomp();  // level 5
  // Level 5 thinks on a thread of its own when the desktop can take its
  // answer back to the window's thread (desktop.post); otherwise, without a
  // window, it thinks in place like every other level.
  BackgroundSearch computerSearch;
  std::uint64_t thinkingTurn = 0;  // counts the searches begun and ended, so late reports of one are dropped
  // Whether the computer to move is still thinking, or holds a shot not yet fired.
  bool thinking() const { return computerSearch.running() || computerSearch.found(); }
  // Fires the shot the computer has found, unless the game is held still
  // (paused, the options panel open); runs on the window's thread.
  void finishComputerTurn();
  // Ends the computer's thinking without firing: a new match, or the window closing.
  void stopThinking();
  std::int32_t comptest(std::int32_t n, std::int32_t X, std::int32_t Y) const;

  // Whether the computer's search spreads its trials over every core; off where
  // several forms already play side by side.
  bool searchOnAllCores = true;

  // ---- settings, history, options panel ---------------------------------
  void loadSettings();
  // Applies the text of a settings file to the controls and the window position;
  // returns how many of its lines were read (kSettingsLines or more: all).
  int applySettings(std::string_view text);
  // What a failed read or write of the files has to tell, shown with the next message.
  std::string fileTrouble;
  void noteFileTrouble(const std::string& message);
  // Sets the last message to `message` followed by the file trouble, which is then told.
  void setLastMessageWithFileTrouble(const std::string& message);
  // The settings could not be saved when the window closed.
  bool settingsLostOnClose = false;
  // The options, the window position and size as the controls and the window stand.
  Settings settings() const;
  // The settings file's text for them.
  std::string settingsText() const;
  // Writes the settings file from the controls and the window position as they stand.
  void saveSettings();
  void FormClose();
  void History(std::uint8_t side);
  // Appends a record of two lines to the history file.
  void appendHistoryRecord(const std::string& record);
  void Edit1Exit(TEdit& sender);
  void Showoptions1Click();
  void BtnClose1Click();
  void Panel2DblClick(TPanel& sender);
  void TBRnd1Change();
  void TrackBar1Change(TTrackBar& sender);
  void showLevelCaptions();
  void TrackBar1Exit();

  // ---- menu commands ----------------------------------------------------
  void New1Click();
  void Pause1Click();
  void Exit1Click();
  void About1Click();
  void Help1Click();
  // Plays `cue` unless the sound is off or the game paused.
  void playSound(const std::optional<SoundCue>& cue) const;
  void Lastmessage1Click();
  void Image1DblClick();

  // ---- practice: take back, watch again, hint (Game menu, after Pause1) ----
  TMenuItem TakeBack1{texts::kTakeBack};
  TMenuItem WatchAgain1{texts::kWatchAgain};
  TMenuItem Hint1{texts::kHint};
  // What the player may do now, the menu's items and a press on the board.
  play::Situation situation() const;
  play::Commands commands() const { return play::enabledCommands(match, situation()); }
  void TakeBack1Click();
  void WatchAgain1Click();
  void Hint1Click();
  // Shows the hint that the search has found; runs on the window's thread.
  void showHint();
  // Greys the practice items that cannot be chosen now.
  void enablePracticeItems();

  // ---- a network game (Game menu, after the practice items) ----
  TMenuItem HostNetwork1{texts::kHostNetworkItem};
  TMenuItem JoinNetwork1{texts::kJoinNetworkItem};
  TMenuItem LeaveNetwork1{texts::kLeaveNetworkItem};
  // The game this player hosts or has joined; none in a local game.
  std::unique_ptr<NetworkGame> network;
  // Hosts a network game on `link`, which listens already: this player's side
  // 0 as `seat` says, the panel's random options and first turn for the match.
  void hostNetworkGame(const NetworkSeat& seat, std::unique_ptr<net::NetworkLink> link);
  // Joins the game of the holder of `code` through `link`, as side 1.
  void joinNetworkGame(const std::string& code, const NetworkSeat& seat, std::unique_ptr<net::NetworkLink> link);
  // Creates a game on the server `link` connects to, this player's side 0 and options ruling it as a host's.
  void createNetworkGame(const NetworkSeat& seat, std::unique_ptr<net::NetworkLink> link);
  void LeaveNetwork1Click();
  // Back to a local game with this player's own options, `message` the last message.
  void endNetworkGame(const std::string& message);
  // The network items can be chosen as a network game stands or not.
  void enableNetworkItems();

  // The last message, shown in the caption of the Lastmessage1 menu item.
  void setLastMessage(const std::string& text) { Lastmessage1.caption = text; }
  void repaintWindow() const {
    if (desktop.repaint) desktop.repaint();
  }

 private:
  // ---- what the match reports, painted and shown ----
  void diskStands(int disk) override { drawDisk(disk); }
  void diskMoved(int disk, Real fromX, Real fromY) override;
  void diskLeft(int disk) override;
  void disksStruck(int /*disk*/, int /*other*/, Real impact) override { playSound(contactSound(impact)); }
  void motionChanged(bool moving) override;
  void shotEnded() override { redraw(); }
  void turnPassed() override { showturn(); }
  void battleSetUp() override;
  void battleEnded(const MatchOutcome& outcome) override;
  void matchEnded(std::uint8_t winner) override;
  void replayEnded() override;
  void stateReplaced() override;
  std::any picture() const override;
  void pictureRestored(const std::any& picture) override;
};
