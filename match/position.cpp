/*
 * Copies the same fields both ways between the form and a plain Position, so applying a captured
 * one brings back the turn, shot losses and disks, while battle losses, rows and the random
 * generator keep their present values.
 */
#include "match/position.h"

#include "form/Unit1.h"

void applyPosition(TForm1& form, const Position& position) {
  form.turn = position.turn;
  form.shotlost[0] = position.shotlost[0];
  form.shotlost[1] = position.shotlost[1];
  // FormCreate fills the disks from index 1 and must have run before.
  for (int i = 1; i <= TForm1::kDisks; ++i) {
    TShar& d = *form.shars[i];
    const DiskState& s = position.disks[i];
    d.x = s.x;
    d.y = s.y;
    d.speed = s.speed;
    d.angle = s.angle;
    d.alive = s.alive;
  }
}

Position capturePosition(const TForm1& form) {
  Position position;
  position.turn = form.turn;
  position.shotlost[0] = form.shotlost[0];
  position.shotlost[1] = form.shotlost[1];
  for (int i = 1; i <= TForm1::kDisks; ++i) {
    const TShar& d = *form.shars[i];
    position.disks[i] = {d.x, d.y, d.speed, d.angle, d.alive};
  }
  return position;
}

ShotRules shotRules(const TForm1& form) {
  ShotRules rules;
  rules.rndfactor = form.rndfactor;
  rules.rndcomponly = form.rndcomponly;
  rules.comp[0] = form.comp[0];
  rules.comp[1] = form.comp[1];
  return rules;
}
