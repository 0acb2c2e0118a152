#pragma once

#include "platform/audio/VorbisStream.h"
#include "vykSound/stream/StreamPlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// Stream files made in the tests: tones encoded as Ogg Vorbis behind a stream file header.
namespace streamfiles {

// A sine of hz at amplitude 0..1, interleaved; a second channel plays at one and a half times the pitch.
inline std::vector<int16_t> Tone(int32_t frames, int32_t channels, double hz, double amplitude = 0.5,
                                 int32_t rate = 44100)
{
    std::vector<int16_t> data(size_t(frames) * size_t(channels));
    for (int32_t i = 0; i < frames; ++i)
        for (int32_t c = 0; c < channels; ++c)
            data[size_t(i * channels + c)] =
                int16_t(std::lrint(32767.0 * amplitude * std::sin(2.0 * M_PI * hz * (1.0 + 0.5 * c) * i / rate)));
    return data;
}

inline std::string Ogg(const std::vector<int16_t>& data, int32_t channels, int32_t rate = 44100)
{
    vyk::Array<uint8_t> ogg;
    EXPECT_TRUE(vyk::EncodeVorbis(data.data(), int32_t(data.size()) / channels, channels, rate, 0.4f, 1, ogg));
    return std::string(reinterpret_cast<const char*>(ogg.begin()), size_t(ogg.Count()));
}

inline void PutWord(std::string& bytes, int32_t at, int32_t value)
{
    for (int32_t i = 0; i < 4; ++i)
        bytes[size_t(at + i)] = char((uint32_t(value) >> (8 * i)) & 0xFF);
}

// The 2048-byte header of the current layout before the Ogg data.
inline std::string StreamFile(const std::string& ogg, int32_t frames, int32_t channels, int32_t rate = 44100,
                              bool loops = false)
{
    std::string bytes(kStreamHeaderBytes, '\0');
    PutWord(bytes, 4, rate);
    PutWord(bytes, 8, loops ? 0 : -1);
    PutWord(bytes, 12, frames);
    PutWord(bytes, 16, channels == 2 ? 1 : 0);
    return bytes + ogg;
}

// The older five-word layout: {rate, -, sample count, channel code, -}.
inline std::string OldStreamFile(const std::string& ogg, int32_t frames, int32_t channels, int32_t rate = 44100)
{
    std::string bytes(kStreamHeaderBytes, '\0');
    PutWord(bytes, 0, rate);
    PutWord(bytes, 8, frames);
    PutWord(bytes, 12, channels == 2 ? 1 : 0);
    return bytes + ogg;
}

// The reference decoder's frames of an Ogg file.
inline std::vector<int16_t> Reference(const std::string& ogg)
{
    vyk::Array<int16_t> frames;
    int32_t channels = 0;
    int32_t rate = 0;
    EXPECT_TRUE(vyk::DecodeVorbisFile(reinterpret_cast<const uint8_t*>(ogg.data()), int32_t(ogg.size()), frames,
                                      &channels, &rate));
    return std::vector<int16_t>(frames.begin(), frames.end());
}

} // namespace streamfiles
