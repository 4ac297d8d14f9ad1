#include "match/sounds.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

std::optional<SoundCue> cue(SoundKind kind, Real strength) {
  if (!(strength >= kFaintestImpact)) return std::nullopt;
  return SoundCue{kind, static_cast<double>(std::min(strength / kLoudestImpact, Real{1}))};
}

}  // namespace

std::optional<SoundCue> contactSound(Real impact) { return cue(SoundKind::kContact, impact); }

std::optional<SoundCue> leavingSound(Real speed) { return cue(SoundKind::kLeaving, speed); }

std::vector<float> soundSamples(SoundKind kind, int rate) {
  constexpr double kTwoPi = 2 * std::numbers::pi;
  // A knock: two tones of wood dying within 60 ms. A fall: a tone sliding from
  // 660 Hz down an octave over 180 ms, fading out.
  const bool knock = kind == SoundKind::kContact;
  const double seconds = knock ? 0.06 : 0.18;
  const auto count = static_cast<std::size_t>(seconds * rate);
  std::vector<float> samples(count);
  double phase = 0.0;
  for (std::size_t k = 0; k < count; ++k) {
    const double t = static_cast<double>(k) / rate;
    double value = 0.0;
    if (knock) {
      value = std::exp(-t * 90.0) * (0.7 * std::sin(kTwoPi * 1200.0 * t) + 0.3 * std::sin(kTwoPi * 2750.0 * t));
    } else {
      const double frequency = 660.0 * std::pow(0.5, t / seconds);
      phase += kTwoPi * frequency / rate;
      value = 0.6 * std::sin(phase) * (1.0 - t / seconds);
    }
    // A few samples' rise, so that the sound starts without a click of its own.
    const double rise = std::min(1.0, static_cast<double>(k) / (0.002 * rate));
    samples[k] = static_cast<float>(value * rise);
  }
  return samples;
}
