// The game's sounds: which events sound and how loud, and when the game keeps quiet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "form_fixture.h"

namespace {

TEST(Sounds, AContactIsAsLoudAsItsImpact) {
  struct Case {
    Real impact;
    std::optional<double> volume;  // none: too soft to hear
  };
  for (const Case c : {Case{0.0L, std::nullopt}, Case{0.04L, std::nullopt}, Case{0.72L, 0.1}, Case{3.6L, 0.5},
                       Case{7.2L, 1.0}, Case{9.0L, 1.0}}) {
    const std::optional<SoundCue> cue = contactSound(c.impact);
    ASSERT_EQ(cue.has_value(), c.volume.has_value()) << static_cast<double>(c.impact);
    if (!cue) continue;
    EXPECT_EQ(cue->kind, SoundKind::kContact);
    EXPECT_NEAR(cue->volume, *c.volume, 1e-12) << static_cast<double>(c.impact);
  }
  EXPECT_EQ(leavingSound(3.6L), (SoundCue{SoundKind::kLeaving, 0.5}));
  EXPECT_FALSE(leavingSound(0.0L));
}

TEST(Sounds, TheSamplesAreShortAndWithinFullScale) {
  for (const SoundKind kind : {SoundKind::kContact, SoundKind::kLeaving}) {
    const std::vector<float> samples = soundSamples(kind, 44100);
    ASSERT_GT(samples.size(), 1000u);
    EXPECT_LT(samples.size(), 44100u / 4) << "a sound of a quarter second or more";
    const float loudest =
        *std::max_element(samples.begin(), samples.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); });
    EXPECT_GT(std::fabs(loudest), 0.3f);
    EXPECT_LE(std::fabs(loudest), 1.0f);
    EXPECT_EQ(samples.front(), 0.0f) << "it starts without a click";
  }
}

class GameSounds : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    form.desktop.playSound = [this](const SoundCue& cue) { played.push_back(cue); };
    startAtRest(form);
  }
  // Side 1 shoots disk 12 straight up into disk 4 from close by, hard; the shot runs to its rest.
  void shootIntoADisk() {
    keepOnly(form, {4, 12});
    place(form, 4, 200, 150);
    place(form, 12, 200, 250);
    form.Image1MouseDown(200, 250);
    form.Image1MouseUp(200, 322);
    runUntilStopped(form);
  }
  TForm1 form;
  std::vector<SoundCue> played;
};

TEST_F(GameSounds, AContactAndADiskLeavingSoundAsLoudAsTheyAre) {
  shootIntoADisk();
  ASSERT_GE(played.size(), 2u);
  EXPECT_EQ(played[0].kind, SoundKind::kContact);
  // The shot at 7.2 px a tick slows a little before it strikes, head on: it gives the other disk nearly all of it.
  EXPECT_GT(played[0].volume, 0.9);
  EXPECT_LT(played[0].volume, 1.0);
  EXPECT_EQ(played.back().kind, SoundKind::kLeaving);  // disk 4 goes over the top edge
  EXPECT_FALSE(stateOf(form).disks[4].alive);
}

TEST_F(GameSounds, NoneWhileMutedOrPaused) {
  form.CheckBox5.checked = false;
  shootIntoADisk();
  EXPECT_TRUE(played.empty());
  // Watching the shot again while paused: it moves, and keeps quiet.
  form.CheckBox5.checked = true;
  form.Pause1Click();
  ASSERT_TRUE(form.commands().watchAgain);
  form.WatchAgain1Click();
  runUntilStopped(form);
  EXPECT_TRUE(played.empty());
  form.Pause1Click();
  form.WatchAgain1Click();
  runUntilStopped(form);
  EXPECT_FALSE(played.empty());
}

TEST_F(GameSounds, TheSwitchIsKeptInTheSettingsFile) {
  form.CheckBox5.checked = false;
  form.FormClose();
  const std::string text = readFile("tarvik.cfg");
  EXPECT_TRUE(text.ends_with("174\r\n0 Size\r\n0 Sound\r\n")) << text;
  TForm1 next;
  next.FormCreate();
  EXPECT_FALSE(next.CheckBox5.checked);
  next.CheckBox5.checked = true;
  next.FormClose();
  EXPECT_TRUE(readFile("tarvik.cfg").ends_with("174\r\n")) << "sixteen lines again";
}

}  // namespace
