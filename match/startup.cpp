// Program start, match start, display names and the side to move.
#include "form/Unit1.h"
#include "toolkit/clock_text.h"

// Runs again after a won match, when endtest calls it, so it must work on a form already in use.
void TForm1::FormCreate() {
  generator.randomize();
  selected = 0;
  // New disks replace those of an ended match, which are released here.
  for (int i = 1; i <= kDisks; ++i) shars[i] = std::make_unique<TShar>(&Image1.Canvas, &Image2.Canvas);
  loadSettings();
  newgame();
  repaintWindow();
  AutoSize = true;
  setLastMessage("The game was successfully loaded at " + timeOfDayText());
}

void TForm1::newgame() {
  stopThinking();
  selected = 0;
  comp[0] = CheckBox1.checked;
  comp[1] = CheckBox2.checked;
  skill[0] = static_cast<std::int8_t>(TrackBar1.position());
  skill[1] = static_cast<std::int8_t>(TrackBar2.position());
  rndfactor = TBRnd1.position();
  rndcomponly = CheckBox3.checked;
  paintBackground();
  row[0] = 1;
  row[1] = 8;
  turn = 0;
  // Random is called only with the box ticked, so this setting also changes how many numbers are
  // drawn.
  if (CheckBox4.checked) turn = static_cast<std::uint8_t>(turn + Random(2));
  beginner = turn;
  Button1Click();
}

std::string TForm1::nameofplayer(std::uint8_t side) const {
  // Side 0 at skill 3 reads "Comp 1 l:3".
  if (comp[side]) return "Comp " + std::to_string(side + 1) + " l:" + std::to_string(skill[side]);
  return side != 0 ? Edit2.text : Edit1.text;
}

void TForm1::selectturn() { turn ^= 1; }

// The colour comes from one disk of the side to move; selectturn leaves the panel alone, so this
// has to follow it.
void TForm1::showturn() { Panel1.color = turn == 0 ? shars[1]->color : shars[16]->color; }
