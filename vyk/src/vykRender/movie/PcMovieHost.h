#pragma once

#include "vykRender/movie/MovieHost.h"
#include "vykSys/containers/Array.h"
#include "vykSys/text/String.h"

#include <mutex>

namespace vyk {

class AudioMixer;
class FrameDevice;
class PcDevice;
class RenderDevice;
struct MixerStream;

// The running game as a movie host: movie files through FFmpeg, the PC device's texture slots and its
// loss, frames begun and ended on the device (and on the render device, when there is one, which draws
// the screen quads), the window's messages, Escape and Enter through the input system, and the movie's
// sound on the mixer's last channel (the game's own sounds are still while a movie plays). The back
// buffer of a full-screen movie is kept in memory and shown as a screen quad at each frame's end.
class PcMovieHost : public MovieHost {
public:
    // Frames go through the render device when there is one, else through the frame device. Any of the
    // three may be null (no picture); the mixer may be closed (no sound).
    PcMovieHost(PcDevice* device, FrameDevice* frame, RenderDevice* renderDevice, AudioMixer& mixer,
                const String& movieFolder);
    ~PcMovieHost() override;

    const char* MovieFolder() const override { return m_folder.CText(); }
    std::unique_ptr<MovieDecoder> OpenMovie(const char* path) override;
    void StartSound(MovieDecoder& movie) override;
    void StopSound() override;

    bool IsDeviceLost() override;
    void BeginFrame() override;
    void EndFrame() override;
    void SetBackgroundBlack() override;
    void ResetView() override;
    TextureSlots* Textures() override;
    void DrawScreenQuad(const TiledVertex quad[4], int32_t slot) override;
    bool LockBackBuffer(GfxLockedRect* out, GfxFormat* format) override;
    void UnlockBackBuffer() override;
    void SetMovieMode(bool on) override;
    void RequestDisplayChange() override;
    bool PumpMessages() override;
    void UpdateInput() override;
    bool StopKeyPressed() override;

    // Frames ended and quads drawn since the host was made.
    int32_t FramesEnded() const { return m_framesEnded; }
    int32_t QuadsDrawn() const { return m_quadsDrawn; }

private:
    static bool FillSound(MixerStream* stream, void* buffer, int32_t bytes, void* userData);
    void ShowBackBuffer();
    void FreeBackBufferSlots();

    PcDevice* m_device;
    FrameDevice* m_frame;
    RenderDevice* m_renderDevice;
    AudioMixer& m_mixer;
    String m_folder;
    MixerStream* m_stream = nullptr;
    std::mutex m_soundLock;
    MovieDecoder* m_soundMovie = nullptr; // the movie the stream reads, under m_soundLock
    int32_t m_channel = -1;
    // The full-screen movie's back buffer, and the slots it is shown through.
    Array<uint32_t> m_backBuffer{AllocKind::VykRender};
    int32_t m_backStaging = 0;
    int32_t m_backShown = 0;
    bool m_backBufferWritten = false;
    int32_t m_framesEnded = 0;
    int32_t m_quadsDrawn = 0;
};

} // namespace vyk
