// Must not build: the disks know nothing of the computer players.
#include "disk/Unit2_WC.h"
#include "engine/trial.h"
