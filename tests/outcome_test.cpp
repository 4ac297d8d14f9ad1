// Battles, matches and the history file.
#include <gtest/gtest.h>

#include <filesystem>

#include "form_fixture.h"

namespace {

class Outcome : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    startAtRest(form);
  }

  // Sends the listed disks over the edge: the next tick takes them out and counts them.
  void loseDisks(std::initializer_list<int> disks) {
    for (int i : disks) place(form, i, 430, 200);
    form.Timer1.setEnabled(true);
  }
  void loseSide(int side) {
    for (int k = 1; k <= 8; ++k) place(form, 8 * side + k, 430, 200);
    form.Timer1.setEnabled(true);
  }
  // Plays until the shot has ended; a finished battle's set-up is at rest and ends at its first tick.
  void finishShot() { runUntilStopped(form); }

  int historyLines() {
    const std::string text = readFile("history.txt");
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  }

  TForm1 form;
};

TEST_F(Outcome, AShotWithoutLossesChangesNothing) {
  stateOf(form).shotlost[0] = stateOf(form).shotlost[1] = 0;
  stateOf(form).battlelost[0] = 3;
  const std::uint8_t turn = stateOf(form).turn;
  EXPECT_FALSE(form.endtest());
  EXPECT_EQ(stateOf(form).battlelost[0], 3);
  EXPECT_EQ(stateOf(form).turn, turn);
  EXPECT_EQ(stateOf(form).row[0], 1);
  EXPECT_EQ(stateOf(form).row[1], 8);
}

TEST_F(Outcome, RowsMoveAndPushBack) {
  struct Case {
    int row0, row1, winner, want0, want1;
  };
  const Case cases[] = {
      {4, 5, 0, 5, 6}, {4, 6, 0, 5, 6}, {4, 5, 1, 3, 4}, {3, 5, 1, 3, 4}, {1, 8, 0, 2, 8}, {1, 8, 1, 1, 7},
  };
  for (const Case& c : cases) {
    stateOf(form).row[0] = c.row0;
    stateOf(form).row[1] = c.row1;
    stateOf(form).battlelost[0] = stateOf(form).battlelost[1] = 0;
    stateOf(form).shotlost[0] = stateOf(form).shotlost[1] = 0;
    stateOf(form).battlelost[1 - c.winner] = 7;
    stateOf(form).shotlost[1 - c.winner] = 1;
    ASSERT_TRUE(form.endtest());
    EXPECT_EQ(stateOf(form).row[0], c.want0) << c.row0 << "/" << c.row1 << " won by " << c.winner;
    EXPECT_EQ(stateOf(form).row[1], c.want1) << c.row0 << "/" << c.row1 << " won by " << c.winner;
    // The loser holds the turn, so the first tick gives the first shot to the winner.
    EXPECT_EQ(stateOf(form).turn, 1 - c.winner);
    EXPECT_EQ(form.Lastmessage1.caption, form.nameofplayer(c.winner) + " have wone last batle!");
    EXPECT_EQ(stateOf(form).disks[1].y, 40 * c.want0 + 50);
    EXPECT_EQ(stateOf(form).battlelost[0] + stateOf(form).battlelost[1], 0);
    EXPECT_TRUE(form.Timer1.enabled());
    runUntilStopped(form);
    EXPECT_EQ(stateOf(form).turn, c.winner);
  }
  EXPECT_FALSE(std::filesystem::exists("history.txt"));
}

// The battle goes on from the board put there: the disks it shows gone are the
// battle's losses, whatever the match had counted before.
TEST_F(Outcome, APositionPutOnTheBoardBringsItsBattleLosses) {
  struct Case {
    int countedBefore;  // side 1's losses of the battle before the position
    int goneOnTheBoard;
    bool ends;  // whether one more loss of side 1 ends the battle
  };
  for (const Case c : {Case{7, 0, false}, Case{0, 7, true}, Case{0, 6, false}}) {
    SCOPED_TRACE(testing::Message() << c.countedBefore << " counted, " << c.goneOnTheBoard << " gone");
    startAtRest(form);
    stateOf(form).battlelost[1] = c.countedBefore;
    Position position = form.match.position();
    for (int k = 1; k <= c.goneOnTheBoard; ++k) position.disks[8 + k].alive = false;
    form.match.setPosition(position);
    EXPECT_EQ(stateOf(form).battlelost[0], 0);
    EXPECT_EQ(stateOf(form).battlelost[1], c.goneOnTheBoard);
    loseDisks({16});
    finishShot();
    EXPECT_EQ(stateOf(form).row[0], c.ends ? 2 : 1);
    EXPECT_EQ(stateOf(form).disks[16].alive, c.ends) << "a new battle sets every disk up";
  }
}

TEST_F(Outcome, ADrawReplaysTheBattleAndTheLastShooterShootsAgain) {
  stateOf(form).row[0] = 3;
  stateOf(form).row[1] = 6;
  form.Button1Click();
  runUntilStopped(form);
  const int shooter = stateOf(form).turn;
  loseSide(0);
  for (int k = 1; k <= 8; ++k) place(form, 8 + k, 430, 300);
  finishShot();  // both lines off in the same shot
  EXPECT_EQ(form.Lastmessage1.caption, "All soljers have died in the batle :( Try again!");
  EXPECT_EQ(stateOf(form).row[0], 3);
  EXPECT_EQ(stateOf(form).row[1], 6);
  EXPECT_EQ(stateOf(form).turn, shooter);  // the new battle's first tick passed it back
  for (int i = 1; i <= 16; ++i) EXPECT_TRUE(stateOf(form).disks[i].alive);
}

TEST_F(Outcome, SideZeroWinsWithSevenOfItsOwnLost) {
  stateOf(form).battlelost[0] = 7;
  stateOf(form).battlelost[1] = 7;
  stateOf(form).shotlost[0] = 0;
  stateOf(form).shotlost[1] = 1;
  EXPECT_TRUE(form.endtest());
  EXPECT_EQ(form.Lastmessage1.caption, "Player1 have wone last batle!");
}

// Side 0 wins seven battles in a row: its line pushes side 1's off the bottom.
TEST_F(Outcome, AMatchEndsWithOneRecordAndANewMatch) {
  EXPECT_EQ(form.Standing1.caption.value(),
            "Battle 1: 0 won by Player1, 0 by Player2; the lines stand on rows 1 and 8");
  for (int battle = 1; battle <= 6; ++battle) {
    loseSide(1);
    finishShot();
    EXPECT_EQ(stateOf(form).row[0], 1 + battle);
    EXPECT_EQ(form.Lastmessage1.caption, "Player1 have wone last batle!");
  }
  EXPECT_EQ(form.Standing1.caption.value(),
            "Battle 7: 6 won by Player1, 0 by Player2; the lines stand on rows 7 and 8");
  EXPECT_EQ(stateOf(form).row[1], 8);
  form.diskColors[1] = clWhite;
  form.Edit2.text = "Bo";
  loseSide(1);
  finishShot();
  // A new match: disks set up anew in their colours, rows 1 and 8, the start-up message.
  EXPECT_EQ(form.diskColors[1], form.Panel5.color);
  EXPECT_EQ(stateOf(form).row[0], 1);
  EXPECT_EQ(stateOf(form).row[1], 8);
  EXPECT_EQ(form.Lastmessage1.caption.value().rfind("The game was successfully loaded at ", 0), 0u);
  const std::string history = readFile("history.txt");
  EXPECT_EQ(historyLines(), 2);
  const std::size_t first = history.find(" | ");
  const std::size_t second = history.find(" | ", first + 3);
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(history.substr(second), " | Player1 / Bo | The beginner: Player1\r\nThe WINNER: Player1\r\n");
  // The end shows beside the board until the next shot; then the new match's standing.
  const std::string ended = "Player1 has won the match, 7 battles to 0, its line on row 8";
  EXPECT_EQ(form.Standing1.caption.value(), ended);
  runUntilStopped(form);
  form.BtnClose1Click();  // names redrawn: the notice stays
  EXPECT_EQ(form.Standing1.caption.value(), ended);
  form.selected = stateOf(form).turn == 0 ? 1 : 9;
  form.Image1MouseUp(0, 0);
  EXPECT_EQ(form.Standing1.caption.value(), "Battle 1: 0 won by Player1, 0 by Bo; the lines stand on rows 1 and 8");
  form.Edit2.text = "";
  form.BtnClose1Click();
  EXPECT_EQ(form.Standing1.caption.value(),
            "Battle 1: 0 won by Player1, 0 by (no name); the lines stand on rows 1 and 8");
}

// A person who beats the computer is offered the next level up in the
// start-up message; a computer's win offers nothing.
TEST_F(Outcome, AWonMatchAgainstTheComputerProposesTheNextLevelUp) {
  struct Case {
    bool comp[2];
    int expectedLevel;  // none below kLowestLevel
  };
  const int next = *nextLevelUp(-1, 2);
  for (const Case c : {Case{{false, true}, next}, Case{{true, false}, kLowestLevel - 1},
                       Case{{true, true}, kLowestLevel - 1}, Case{{false, false}, kLowestLevel - 1}}) {
    startAtRest(form);
    stateOf(form).row[0] = 7;
    stateOf(form).comp[0] = c.comp[0];
    stateOf(form).comp[1] = c.comp[1];
    stateOf(form).skill[1] = -1;
    stateOf(form).rndfactor = 2;
    loseSide(1);
    finishShot();
    const std::string message = form.Lastmessage1.caption;
    EXPECT_EQ(message.rfind("The game was successfully loaded at ", 0), 0u) << message;
    const std::string proposal = ". The next level up: " + std::to_string(next) + " " + levelName(next);
    EXPECT_EQ(message.ends_with(proposal), c.expectedLevel == next) << message;
  }
}

TEST_F(Outcome, SideOneWinsTheMatchFromRowsOneAndTwo) {
  form.CheckBox2.checked = true;
  form.TrackBar2.setPosition(2);
  form.newgame();  // side 1 played by the computer at level 2 from now on
  loseTheLastBattle(form, 0);
  form.CheckBox2.checked = false;  // no computer turn in the next match
  EXPECT_TRUE(form.endtest());
  const std::string history = readFile("history.txt");
  EXPECT_NE(history.find(" | Player1 / Comp 2 l:2 | The beginner: Player1\r\n"), std::string::npos) << history;
  EXPECT_NE(history.find("\r\nThe WINNER: Comp 2 l:2\r\n"), std::string::npos) << history;
}

TEST_F(Outcome, TwoMatchesLeaveFourLinesOldestFirst) {
  for (const char* winnerName : {"First", "Second"}) {
    form.Edit1.text = winnerName;
    loseTheLastBattle(form, 1);
    ASSERT_TRUE(form.endtest());
  }
  const std::string history = readFile("history.txt");
  EXPECT_EQ(historyLines(), 4);
  const std::size_t first = history.find("The WINNER: First\r\n");
  const std::size_t second = history.find("The WINNER: Second\r\n");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(first, second);
}

TEST_F(Outcome, AnUnwritableHistoryLosesTheRecordAndTheMatchRestarts) {
  std::filesystem::create_directory("history.txt");
  loseTheLastBattle(form, 1);
  EXPECT_TRUE(form.endtest());
  EXPECT_TRUE(std::filesystem::is_directory("history.txt"));
  EXPECT_EQ(stateOf(form).row[0], 1);
  EXPECT_EQ(stateOf(form).row[1], 8);
  EXPECT_TRUE(form.Timer1.enabled());
}

TEST_F(Outcome, MatchEndLeavesPauseAndPanelAlone) {
  form.Pause1.checked = true;
  form.GroupBox1.visible = true;
  loseTheLastBattle(form, 1);
  EXPECT_TRUE(form.endtest());
  EXPECT_TRUE(form.Pause1.checked);
  EXPECT_TRUE(form.GroupBox1.visible);
}

TEST_F(Outcome, LeavingANameBoxCleansOnlyThatBox) {
  form.Edit1.text = " A/B ";
  form.Edit2.text = " C/D ";
  form.Edit1Exit(form.Edit2);
  EXPECT_EQ(form.Edit1.text, " A/B ");
  EXPECT_EQ(form.Edit2.text, "CD");
}

}  // namespace
