/*
 * Mixes overlapping sounds into one mono float stream. play() queues a voice that points into one
 * of two sample buffers made at construction, and starts the sink unless it is active. The sink
 * then pulls through readData(), which sums the voices and drops those played out.
 */
#include "window/sound_player.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QGuiApplication>
#include <QMediaDevices>
#include <algorithm>

namespace {

constexpr int kRate = 44100;        // samples a second
constexpr std::size_t kVoices = 8;  // sounds at once; a ninth waits for none and is dropped

}  // namespace

SoundPlayer::SoundPlayer(QObject* parent)
    : QIODevice(parent),
      knock_(soundSamples(SoundKind::kContact, kRate)),
      fall_(soundSamples(SoundKind::kLeaving, kRate)) {
  // Each early return leaves sink_ null, which makes play() do nothing.
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;
  const QAudioDevice output = QMediaDevices::defaultAudioOutput();
  if (output.isNull()) return;
  QAudioFormat format;
  format.setSampleRate(kRate);
  format.setChannelCount(1);
  format.setSampleFormat(QAudioFormat::Float);
  if (!output.isFormatSupported(format)) return;
  sink_ = new QAudioSink(output, format, this);
  open(QIODevice::ReadOnly);
  // The output stops when the last sound has played, so that a quiet game takes no processor time.
  connect(sink_, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
    if (state == QAudio::IdleState && voices_.empty()) sink_->stop();
  });
}

SoundPlayer::~SoundPlayer() {
  // The sink is a child deleted by the QObject base destructor, after voices_ is gone, so its
  // reading must end here.
  if (sink_) sink_->stop();
}

void SoundPlayer::play(const SoundCue& cue) {
  if (!sink_ || voices_.size() >= kVoices) return;
  voices_.push_back({cue.kind == SoundKind::kContact ? &knock_ : &fall_, static_cast<float>(cue.volume)});
  if (sink_->state() != QAudio::ActiveState) sink_->start(this);
}

qint64 SoundPlayer::readData(char* data, qint64 maxSize) {
  const auto count = static_cast<std::size_t>(maxSize) / sizeof(float);
  if (voices_.empty() || count == 0) return 0;
  auto* out = reinterpret_cast<float*>(data);
  std::fill(out, out + count, 0.0f);
  for (Voice& v : voices_) {
    // With 100 samples left and 256 asked for, the voice adds to the first 100; the rest keep the
    // zeros filled in above.
    const std::size_t n = std::min(count, v.samples->size() - v.next);
    for (std::size_t k = 0; k < n; ++k) out[k] += v.volume * (*v.samples)[v.next + k];
    v.next += n;
  }
  std::erase_if(voices_, [](const Voice& v) { return v.next >= v.samples->size(); });
  // Overlapping voices can pass full scale: 0.7 + 0.6 = 1.3 is cut to 1.0.
  for (std::size_t k = 0; k < count; ++k) out[k] = std::clamp(out[k], -1.0f, 1.0f);
  return static_cast<qint64>(count * sizeof(float));
}
