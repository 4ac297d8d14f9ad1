// The game's sounds on the desktop's audio output: the samples the game makes,
// mixed as they come and played through Qt Multimedia. Silent where there is no
// audio output, and under the offscreen platform of the tests.
#pragma once

#include <QIODevice>
#include <memory>
#include <vector>

#include "match/sounds.h"

class QAudioSink;

class SoundPlayer : public QIODevice {
 public:
  explicit SoundPlayer(QObject* parent);
  ~SoundPlayer() override;
  void play(const SoundCue& cue);
  // Whether sounds reach an output at all.
  bool audible() const { return sink_ != nullptr; }

 protected:
  qint64 readData(char* data, qint64 maxSize) override;
  qint64 writeData(const char* /*data*/, qint64 /*size*/) override { return -1; }

 private:
  struct Voice {
    const std::vector<float>* samples;
    float volume;
    std::size_t next = 0;
  };
  QAudioSink* sink_ = nullptr;
  std::vector<float> knock_;
  std::vector<float> fall_;
  std::vector<Voice> voices_;
};
