/*
 * Takes one vyk::Playable by hand through play, pause, resume, replay and detach, and checks that
 * its clock advances only while it plays.
 */
#include "vykScene/camera/Playable.h"

#include <gtest/gtest.h>

namespace {

TEST(PlayableTest, TimeRunsOnlyWhilePlayingAndStopForgetsTheEnd)
{
    vyk::Playable playable;
    playable.Run(1.0f);
    EXPECT_EQ(playable.GetTime(), 0.0f);
    playable.Play();
    playable.Run(0.5f);
    playable.Pause();
    playable.Run(0.5f);
    EXPECT_EQ(playable.GetTime(), 0.5f);
    EXPECT_EQ(playable.GetPlayState(), vyk::Playable::kPaused);
    playable.Resume();
    playable.Run(0.25f);
    EXPECT_EQ(playable.GetTime(), 0.75f);
    // Resuming while already playing changes nothing.
    playable.Resume();
    EXPECT_TRUE(playable.IsPlaying());

    playable.Play();
    EXPECT_TRUE(playable.IsPlaying());
    EXPECT_EQ(playable.GetTime(), 0.0f) << "playing again starts over";
    playable.Detach();
    EXPECT_TRUE(playable.IsStopped());
    // After Detach the end time is -1, and a stopped playable does not count as ended.
    EXPECT_EQ(playable.GetEndTime(), -1.0f);
    EXPECT_FALSE(playable.HasEnded());
}

} // namespace
