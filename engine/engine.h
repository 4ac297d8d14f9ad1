// The engine as the layers above it see it: the computer players' choice of a
// shot (at once or on a thread of its own), the trial score, the random
// deviation of a shot, the shared positions, and the position and the
// generator they are given. The tests and the benchmarks also reach its parts.
#pragma once

#include "engine/background_search.h"
#include "engine/deviation.h"
#include "engine/levels.h"
#include "engine/scenarios.h"
#include "engine/shot_search.h"
