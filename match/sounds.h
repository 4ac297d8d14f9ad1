// The game's sounds, made by the program itself: which events sound, how loud,
// and the samples a front end plays for them. No files, no platform: the window
// and the page each hand these samples to their own audio output.
#pragma once

#include <optional>
#include <vector>

#include "disk/Unit2_WC.h"

enum class SoundKind { kContact, kLeaving };

struct SoundCue {
  SoundKind kind = SoundKind::kContact;
  double volume = 0.0;  // 0..1 of the loudest
  bool operator==(const SoundCue&) const = default;
};

// The fastest a disk moves, pixels per tick: a shot at the longest drag. An
// impact of that much is the loudest sound.
inline constexpr Real kLoudestImpact = 7.2L;
// Below this change of speed (pixels per tick) a contact is a touch too soft to hear.
inline constexpr Real kFaintestImpact = 0.05L;

// A contact, as loud as its impact: the speed the two disks exchange along the
// line of their centres, pixels per tick.
std::optional<SoundCue> contactSound(Real impact);
// A disk leaving the board, as loud as its speed as it goes, pixels per tick.
std::optional<SoundCue> leavingSound(Real speed);

// The samples of a sound at full volume, -1..1, at `rate` samples a second: a
// short knock of wood for a contact, a falling tone for a disk leaving.
std::vector<float> soundSamples(SoundKind kind, int rate);
