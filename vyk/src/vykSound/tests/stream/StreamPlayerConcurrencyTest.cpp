#include "vykSound/stream/StreamPlayer.h"

#include "platform/audio/AudioMixer.h"
#include "vykSound/backend/Snd.h"
#include "vykSound/tests/SoundFixture.h"
#include "vykSound/tests/stream/StreamFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

// The stream player over a mixer that mixes on threads of its own (the silent output, in real time): the
// fills run on the mixer's stream thread while the main thread creates, decodes, sets volumes, pauses and
// closes streams. Run under the thread sanitizer by the test script.

namespace {

using namespace streamfiles;

class StreamPlayerConcurrencyTest : public ThreadedMixerFixture {
protected:
    struct Closing {
        SndStream* stream;
        int32_t frame;
    };
    std::vector<Closing> closing;
};

TEST_F(StreamPlayerConcurrencyTest, FillsOnTheStreamThreadMeetTheMainThreadsChanges)
{
    File(vyk::kResourceAudioStream, "vo/short") = StreamFile(Ogg(Tone(8820, 1, 441.0), 1), 8820, 1);
    const std::string path = vyk::ResourceManager::Instance()
                                 ->ResolvePath(vyk::kResourceAudioStream, vyk::String::FromText("vo/short"))
                                 .CText();
    std::vector<SndStream*> kept;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int32_t frame = 0; std::chrono::steady_clock::now() < deadline; ++frame) {
        if (frame < 60 && frame % 6 == 0) {
            SndStream* stream = SNDSTRM_Create(path.c_str(), this, false, nullptr, nullptr);
            ASSERT_NE(stream, nullptr);
            SNDSTRM_Play(stream);
            // Every other one is closed a little later, whatever it is doing then.
            if (frame % 12 == 0)
                kept.push_back(stream);
            else
                closing.push_back({stream, frame + 3 + frame % 5});
        }
        for (auto it = closing.begin(); it != closing.end();) {
            if (it->frame == frame) {
                SNDSTRM_Close(it->stream);
                it = closing.erase(it);
            } else {
                ++it;
            }
        }
        for (SndStream* stream : kept) {
            SNDSTRM_SetVolume(stream, frame % 2 ? 32767 : 16000, 20000);
            if (frame % 7 == 0)
                SNDSTRM_Pause(stream);
            if (frame % 7 == 1)
                SNDSTRM_Restart(stream);
        }
        Frames(1, 16000);
        bool playing = false;
        for (SndStream* stream : kept)
            playing = playing || SNDSTRM_IsPlaying(stream);
        if (frame >= 60 && !playing && closing.empty())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (SndStream* stream : kept) {
        EXPECT_FALSE(SNDSTRM_IsPlaying(stream)) << "a stream never played out";
        SNDSTRM_Close(stream);
    }
}

} // namespace
