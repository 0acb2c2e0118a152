/*
 * Connects a movie player to the running program: frames and quads go to the render device, slots
 * come from the PC device, sound is pulled from the decoder by a mixer stream, and stop keys are
 * read from the virtual gamepad. The full-screen back buffer is ordinary memory; EndFrame uploads
 * it into a texture and draws it as a quad just before the frame ends. The mixer's fills and the
 * player share the decoder pointer, which is guarded by m_soundLock. Device pointers may be null,
 * and calls that need them then do nothing.
 */
#include "vykRender/movie/PcMovieHost.h"

#include "platform/audio/AudioMixer.h"
#include "platform/movie/MovieFile.h"
#include "vykApp/frame/FrameDevice.h"
#include "vykApp/frame/PosixSystem.h"
#include "vykApp/system/PcSettings.h"
#include "vykInput/bindings/InputBindings.h"
#include "vykInput/channels/ChannelSource.h"
#include "vykInput/gamepad/PCInputSystem.h"
#include "vykInput/gamepad/VirtualGamepad.h"
#include "vykRender/device/RenderDevice.h"
#include "vykRender/movie/MoviePlayer.h"
#include "vykRender/pc/PcDevice.h"
#include "vykRender/pc/TextureSlots.h"
#include "vykRender/pc/TiledImage.h"

#include <cstring>

namespace vyk {

namespace {

// Keyboard scan codes of the keys that stop a movie.
constexpr int32_t kEscapeKey = 0x01;
constexpr int32_t kEnterKey = 0x1C;
// At four bytes per frame of 16-bit stereo, this is 2048 frames a chunk.
constexpr int32_t kSoundChunkBytes = 8192;
// The back buffer's texture: the smallest power-of-two sides holding 640 by 480.
constexpr int32_t kBackTextureWidth = 1024;
constexpr int32_t kBackTextureHeight = 512;

} // namespace

PcMovieHost::PcMovieHost(PcDevice* device, FrameDevice* frame, RenderDevice* renderDevice, AudioMixer& mixer,
                         const String& movieFolder)
    : m_device(device), m_frame(frame), m_renderDevice(renderDevice), m_mixer(mixer), m_folder(movieFolder)
{
}

// The stream holds this object as its user data, so it has to be closed before the object goes.
PcMovieHost::~PcMovieHost()
{
    StopSound();
    FreeBackBufferSlots();
}

std::unique_ptr<MovieDecoder> PcMovieHost::OpenMovie(const char* path)
{
    return MovieFile::Open(path);
}

// The mixer's callback; userData is the host that StartSound passed in. It fills the whole buffer
// each time: decoded frames first, then silence for the rest.
bool PcMovieHost::FillSound(MixerStream*, void* buffer, int32_t bytes, void* userData)
{
    auto* host = static_cast<PcMovieHost*>(userData);
    const int32_t frames = bytes / 4;
    int32_t taken = 0;
    {
        // Held through the whole read, so that StopSound cannot return while the decoder is still
        // in use here.
        std::lock_guard<std::mutex> hold(host->m_soundLock);
        if (host->m_soundMovie)
            taken = host->m_soundMovie->ReadAudio(static_cast<int16_t*>(buffer), frames);
    }
    // Sound not yet decoded (or a paused movie) is silence, never an end: the stream lasts until the
    // movie is closed.
    std::memset(static_cast<int16_t*>(buffer) + taken * 2, 0, size_t(frames - taken) * 4);
    return true;
}

void PcMovieHost::StartSound(MovieDecoder& movie)
{
    StopSound();
    // Without an open mixer or a channel the movie plays silently; this is not an error.
    if (!m_mixer.IsOpen() || m_mixer.ChannelCount() < 1)
        return;
    {
        std::lock_guard<std::mutex> hold(m_soundLock);
        // Set before the stream exists, so even its first fill finds the movie.
        m_soundMovie = &movie;
    }
    m_stream = m_mixer.CreateStream(&FillSound, kSoundChunkBytes, true, MovieFile::kAudioRate, this);
    if (!m_stream)
        return;
    // Movies take the mixer's last channel, and whatever was playing on it is stopped.
    m_channel = m_mixer.ChannelCount() - 1;
    m_mixer.StopChannel(m_channel);
    m_mixer.PlayStream(m_channel, m_stream, nullptr, false);
}

void PcMovieHost::StopSound()
{
    {
        // The mixer does not wait for a fill that is running when the stream closes: once this lock has
        // been had, no fill reads the movie again, and the player may close it.
        std::lock_guard<std::mutex> hold(m_soundLock);
        m_soundMovie = nullptr;
    }
    if (!m_stream)
        return;
    m_mixer.StopChannel(m_channel);
    m_mixer.CloseStream(m_stream);
    m_stream = nullptr;
    m_channel = -1;
}

bool PcMovieHost::IsDeviceLost()
{
    return m_device && m_device->Flags().DeviceLost;
}

// Only one of the two devices is driven, the render device when there is one; EndFrame makes the
// same choice, so the calls pair up.
void PcMovieHost::BeginFrame()
{
    if (m_renderDevice)
        m_renderDevice->BeginFrame();
    else if (m_frame)
        m_frame->BeginFrame();
}

void PcMovieHost::EndFrame()
{
    // Must come before the device ends the frame, or the quad would miss it.
    ShowBackBuffer();
    if (m_renderDevice)
        m_renderDevice->EndFrame();
    else if (m_frame)
        m_frame->EndFrame();
    ++m_framesEnded;
}

void PcMovieHost::SetBackgroundBlack()
{
    if (m_renderDevice)
        m_renderDevice->SetBackgroundColor(Vec3{});
}

void PcMovieHost::ResetView()
{
    if (m_renderDevice)
        m_renderDevice->SetView(nullptr);
}

TextureSlots* PcMovieHost::Textures()
{
    // Also null while the device is closed, which is why callers ask for it afresh instead of
    // keeping the pointer.
    return m_device && m_device->Flags().DeviceOpen ? &m_device->Textures() : nullptr;
}

void PcMovieHost::DrawScreenQuad(const TiledVertex quad[4], int32_t slot)
{
    ++m_quadsDrawn;
    if (m_renderDevice)
        m_renderDevice->DrawScreenQuad(quad, slot, RenderDevice::kScreenQuadNoAlphaTest);
}

// The buffer is made black on the first lock, with one 32-bit word a pixel, so the pitch is 2560
// bytes. This host never refuses the lock.
bool PcMovieHost::LockBackBuffer(GfxLockedRect* out, GfxFormat* format)
{
    if (m_backBuffer.IsEmpty())
        m_backBuffer.AddEach(MovieLoopSurface::kWidth * MovieLoopSurface::kHeight, [](int32_t) { return 0u; });
    out->bits = reinterpret_cast<uint8_t*>(m_backBuffer.begin());
    out->pitch = MovieLoopSurface::kWidth * 4;
    *format = kFormatX8R8G8B8;
    return true;
}

void PcMovieHost::UnlockBackBuffer()
{
    // Nothing is uploaded yet: however often the buffer is written within a frame, EndFrame
    // uploads it once.
    m_backBufferWritten = true;
}

// The back buffer goes to the screen as the frame's one quad, through a staging texture.
void PcMovieHost::ShowBackBuffer()
{
    TextureSlots* slots = Textures();
    if (!m_backBufferWritten || !slots)
        return;
    // A frame with no new write after this one draws no quad.
    m_backBufferWritten = false;
    if (m_backStaging == 0) {
        m_backStaging = slots->AllocTexture(kBackTextureWidth, kBackTextureHeight, TextureSlots::kMovieSystem, 1, false);
        m_backShown = slots->AllocTexture(kBackTextureWidth, kBackTextureHeight, TextureSlots::kMovieDevice, 1, false);
    }
    GfxFormat format = kFormatUnknown;
    int32_t width = 0, height = 0;
    GfxLockedRect locked;
    // Rows are copied unchanged from 32-bit pixels, so a staging texture of any other pixel size
    // cannot be used.
    if (!m_backStaging || !m_backShown || !slots->GetTextureSlotInfo(m_backStaging, &format, &width, &height) ||
        GfxBytesPerPixel(format) != 4 || !slots->LockTextureSlot(m_backStaging, &locked, nullptr))
        return;
    // Copied row by row, because the texture is wider than the picture and has its own pitch.
    for (int32_t row = 0; row < MovieLoopSurface::kHeight; ++row)
        std::memcpy(locked.bits + int64_t(row) * locked.pitch, m_backBuffer.At(row * MovieLoopSurface::kWidth),
                    size_t(MovieLoopSurface::kWidth) * 4);
    slots->UnlockTextureSlot(m_backStaging);
    const GfxRect rect{0, 0, MovieLoopSurface::kWidth, MovieLoopSurface::kHeight};
    slots->CopyTextureSlot(m_backStaging, m_backShown, rect);
    // The picture fills only part of the texture, up to u 640 / 1024 = 0.625 and v 480 / 512 =
    // 0.9375; the rest is never shown.
    TiledVertex quad[4] = {
        {-1.0f, -1.0f, 4.0f, 0xFFFFFFFFu, 0.0f, 0.0f},
        {1.0f, -1.0f, 4.0f, 0xFFFFFFFFu, 640.0f / kBackTextureWidth, 0.0f},
        {-1.0f, 1.0f, 4.0f, 0xFFFFFFFFu, 0.0f, 480.0f / kBackTextureHeight},
        {1.0f, 1.0f, 4.0f, 0xFFFFFFFFu, 640.0f / kBackTextureWidth, 480.0f / kBackTextureHeight},
    };
    DrawScreenQuad(quad, m_backShown);
}

void PcMovieHost::FreeBackBufferSlots()
{
    if (TextureSlots* slots = Textures()) {
        if (m_backStaging)
            slots->FreeTextureSlot(m_backStaging);
        if (m_backShown)
            slots->FreeTextureSlot(m_backShown);
    }
    // Forgotten even without a device, so the next upload allocates new slots.
    m_backStaging = m_backShown = 0;
}

void PcMovieHost::SetMovieMode(bool on)
{
    if (m_device)
        m_device->SetMoviePlayback(on);
    if (!on) {
        FreeBackBufferSlots();
        m_backBuffer.FreeStorage();
    }
}

void PcMovieHost::RequestDisplayChange()
{
    // The settings' screen size, applied by the next frame's upkeep; asking again before then changes
    // nothing, so a change already pending stays pending.
    const PcSettings* settings = PcSettings::Instance();
    if (m_device && settings)
        m_device->RequestDisplaySize(settings->ScreenWidth, settings->ScreenHeight);
}

bool PcMovieHost::PumpMessages()
{
    PosixSystem* system = PosixSystem::Instance();
    // The quit request is also asked for when the pump itself reports nothing, so one made earlier
    // still ends the movie.
    return system && (system->PumpMessages() || system->QuitRequested());
}

void PcMovieHost::UpdateInput()
{
    if (InputSystem* input = InputSystem::Instance())
        input->FrameHook();
    ChannelSource::UpdateAll();
}

bool PcMovieHost::StopKeyPressed()
{
    // The cast gives null both without an input system and for one of another type; in either case
    // no key stops the movie.
    auto* input = dynamic_cast<PCInputSystem*>(InputSystem::Instance());
    VirtualGamepad* pad = input ? input->Gamepad() : nullptr;
    if (!pad)
        return false;
    // Tests only the went-down bit, not whether the key is held.
    for (int32_t key : {kEscapeKey, kEnterKey})
        if (pad->BindingState(BindingWord::Key(key)) & VirtualGamepad::kWentDown)
            return true;
    return false;
}

} // namespace vyk
