#include "platform/audio/AudioOutput.h"

#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/Allocator.h"

#include <SDL.h>

#include <dlfcn.h>

#include <chrono>
#include <cstring>

namespace vyk {

namespace {

constexpr int32_t kBlockSamples = 2 * AudioMixer::kBlockFrames;

// The sound library under the video system's audio writes its own lines to standard error while it looks
// for a device (eight of them on a machine without a sound card). The device's absence is said once, by
// the caller: the library's own messages are turned off, through the library the audio system loads.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* format, ...);

void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsa()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    void* library = dlopen("libasound.so.2", RTLD_LAZY);
    if (!library)
        return;
    using SetHandler = int (*)(AlsaErrorHandler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(library, "snd_lib_error_set_handler")))
        set(IgnoreAlsaMessage);
}

// The audio device through SDL, 44100 Hz 16-bit stereo (SDL converts when the device differs). The
// device asks for buffers of its own size; the mixer always mixes whole blocks, so a block is cut over
// as many buffers as it takes.
class DeviceOutput : public AudioOutput {
public:
    explicit DeviceOutput(AudioMixer* mixer) : m_mixer(mixer) {}
    ~DeviceOutput() override { Stop(); }

    bool Start() override
    {
        if (m_device != 0) {
            // Held: the device is open and silent, and resumes with a new block.
            m_used = AudioMixer::kBlockFrames;
            SDL_PauseAudioDevice(m_device, 0);
            return true;
        }
        QuietAlsa();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            DebugTrace("DeviceOutput::Start: no audio system: %s\n", SDL_GetError());
            return false;
        }
        SDL_AudioSpec wanted = {};
        wanted.freq = AudioMixer::kMixRate;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = 2;
        wanted.samples = AudioMixer::kBlockFrames;
        wanted.callback = Pull;
        wanted.userdata = this;
        m_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
        if (m_device == 0) {
            DebugTrace("DeviceOutput::Start: no audio device: %s\n", SDL_GetError());
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        m_used = AudioMixer::kBlockFrames;
        SDL_PauseAudioDevice(m_device, 0);
        return true;
    }

    void Stop() override
    {
        if (m_device == 0)
            return;
        // Waits for the device's thread to leave Pull.
        SDL_CloseAudioDevice(m_device);
        m_device = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    // Pausing takes the device's lock, which its thread holds while it calls Pull: once paused, Pull
    // has returned and is not called again. Closing would also wait out the buffer the device's thread
    // is sleeping through, tens of milliseconds.
    void Hold() override
    {
        if (m_device != 0)
            SDL_PauseAudioDevice(m_device, 1);
    }

private:
    // On the device's thread.
    static void Pull(void* userData, Uint8* stream, int length)
    {
        DeviceOutput* self = static_cast<DeviceOutput*>(userData);
        int16_t* out = reinterpret_cast<int16_t*>(stream);
        int32_t frames = length / int32_t(2 * sizeof(int16_t));
        while (frames > 0) {
            if (self->m_used == AudioMixer::kBlockFrames) {
                self->m_mixer->RenderBlock(self->m_block);
                self->m_used = 0;
            }
            int32_t count = AudioMixer::kBlockFrames - self->m_used;
            if (count > frames)
                count = frames;
            memcpy(out, self->m_block + 2 * self->m_used, size_t(count) * 2 * sizeof(int16_t));
            out += 2 * count;
            frames -= count;
            self->m_used += count;
        }
    }

    AudioMixer* m_mixer;
    SDL_AudioDeviceID m_device = 0;
    int16_t m_block[kBlockSamples] = {};
    // Frames of m_block already handed to the device.
    int32_t m_used = AudioMixer::kBlockFrames;
};

// No device: a thread mixes block after block at the pace the device would ask for them and drops
// them, so that sounds start, run and end in real time.
class SilentOutput : public AudioOutput {
public:
    explicit SilentOutput(AudioMixer* mixer) : m_mixer(mixer) {}
    ~SilentOutput() override { Stop(); }

    bool Start() override
    {
        m_quit = false;
        m_thread = std::thread([this] { Run(); });
        return true;
    }

    void Stop() override
    {
        if (!m_thread.joinable())
            return;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_quit = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

private:
    void Run()
    {
        using Clock = std::chrono::steady_clock;
        const auto blockTime = std::chrono::microseconds(int64_t(AudioMixer::kBlockFrames) * 1000000 /
                                                         AudioMixer::kMixRate);
        auto due = Clock::now();
        std::unique_lock<std::mutex> lock(m_lock);
        while (!m_quit) {
            lock.unlock();
            m_mixer->RenderBlock(m_block);
            lock.lock();
            due += blockTime;
            m_wake.wait_until(lock, due, [this] { return m_quit; });
        }
    }

    AudioMixer* m_mixer;
    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_quit = false;
    int16_t m_block[kBlockSamples] = {};
};

} // namespace

AudioOutput* AudioOutput::Create(AudioOutputKind kind, AudioMixer* mixer)
{
    switch (kind) {
    case AudioOutputKind::Device: return new (AllocKind::VykSound) DeviceOutput(mixer);
    case AudioOutputKind::Silent: return new (AllocKind::VykSound) SilentOutput(mixer);
    case AudioOutputKind::Offline: return nullptr;
    }
    return nullptr;
}

} // namespace vyk
