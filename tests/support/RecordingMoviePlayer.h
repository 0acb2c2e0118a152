#pragma once

#include "platform/movie/MovieDecoder.h"
#include "vykApp/system/PcSettings.h"
#include "vykRender/movie/MovieHost.h"
#include "vykRender/movie/MoviePlayer.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// A movie host with no movies and no device: a player over it is only made and ended.
class NoMovieHost : public vyk::MovieHost {
public:
    const char* MovieFolder() const override { return "movies"; }
    std::unique_ptr<vyk::MovieDecoder> OpenMovie(const char*) override { return nullptr; }
    bool IsDeviceLost() override { return false; }
    void BeginFrame() override {}
    void EndFrame() override {}
    void SetBackgroundBlack() override {}
    vyk::TextureSlots* Textures() override { return nullptr; }
    void DrawScreenQuad(const vyk::TiledVertex[4], int32_t) override {}
    bool LockBackBuffer(vyk::GfxLockedRect*, vyk::GfxFormat*) override { return false; }
    void UnlockBackBuffer() override {}
    void SetMovieMode(bool) override {}
    void RequestDisplayChange() override {}
    bool PumpMessages() override { return false; }
    void UpdateInput() override {}
    bool StopKeyPressed() override { return false; }
};

// The program's movie player as a test makes it (Make has the form of vyk::CreateMoviePlayer): every
// movie it is asked to play is written down, with its answer, in one log that outlives the players the
// front end makes and ends. It plays nothing and answers the result queued for the name (0, played to its
// end, for any other), or, with playThrough set, plays through the player it stands for.
struct MovieLog {
    std::vector<std::string> played;
    std::vector<int32_t> answers;
    std::map<std::string, int32_t> results;
    bool playThrough = false;
    int32_t made = 0;
};

class RecordingMoviePlayer : public vyk::MoviePlayer {
public:
    static inline MovieLog log;

    RecordingMoviePlayer(vyk::MovieHost& host, PcSettings& settings) : vyk::MoviePlayer(host, settings) { ++log.made; }

    static vyk::MoviePlayer* Make(vyk::MovieHost& host, PcSettings& settings)
    {
        vyk::DestroyMoviePlayer();
        return vyk::MoviePlayer::Create<RecordingMoviePlayer>(host, settings);
    }

    int32_t Play(const vyk::String& name) override
    {
        const auto queued = log.results.find(name.CText());
        const int32_t answer = log.playThrough ? vyk::MoviePlayer::Play(name)
                               : queued != log.results.end() ? queued->second
                                                             : vyk::MoviePlayback::kEnded;
        log.played.push_back(name.CText());
        log.answers.push_back(answer);
        return answer;
    }
};
