/*
 * Copies a match between the form and a MatchSnapshot. The two functions mirror each other: a
 * field added to one must be added to the other, or taking a shot back leaves it at its later
 * value.
 */
#include "practice/snapshot.h"

#include "form/Unit1.h"
#include "match/position.h"

MatchSnapshot takeSnapshot(const TForm1& form) {
  MatchSnapshot s;
  s.position = capturePosition(form);
  for (int i = 1; i <= TForm1::kDisks; ++i) s.colors[i] = form.shars[i]->color;
  for (int side = 0; side <= 1; ++side) {
    s.battlelost[side] = form.battlelost[side];
    s.row[side] = form.row[side];
  }
  s.generator = form.generator.saved();
  s.shotSteps = form.shotSteps;
  s.picture = form.Image1.Canvas.packed();
  return s;
}

void restoreSnapshot(TForm1& form, const MatchSnapshot& s) {
  form.Timer1.setEnabled(false);
  applyPosition(form, s.position);
  for (int i = 1; i <= TForm1::kDisks; ++i) form.shars[i]->color = s.colors[i];
  for (int side = 0; side <= 1; ++side) {
    form.battlelost[side] = s.battlelost[side];
    form.row[side] = s.row[side];
  }
  form.generator.restore(s.generator);
  form.shotSteps = s.shotSteps;
  form.Image1.Canvas.unpack(s.picture);
  // The pick and the progress bar are not in the snapshot; they are cleared instead.
  form.selected = 0;
  form.ProgressBar1.setPosition(0);
  form.showturn();
}
