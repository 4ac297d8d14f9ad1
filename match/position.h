// Moving a position onto the form's disks and match state, and taking it off again.
#pragma once

#include "engine/position.h"
#include "engine/shot_search.h"

class TForm1;

// Puts the position on the form's disks and match state; the board picture is not redrawn.
void applyPosition(TForm1& form, const Position& position);
Position capturePosition(const TForm1& form);

// What decides the deviation of each side's shots, as the form's options stand.
ShotRules shotRules(const TForm1& form);
