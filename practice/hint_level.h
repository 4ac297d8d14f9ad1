// Which computer level gives the hint for a random factor.
#pragma once

// The level (-4..4) that plays best against the others at random factor
// `rndfactor` (0..8); the hint shows the shot that level would choose.
int hintLevel(int rndfactor);
