// Writes the game's streamed voice line "vo/welcome": a synthesised voice of five syllables, encoded as
// Ogg Vorbis behind the 2048-byte stream header, with its lip track, whose jaw channel follows the
// loudness of the syllables and whose lip channel rounds on the even ones. Its definition (a lip stream
// in the group "vo") is written beside it. The output is the same on every run with the same Vorbis
// library, so the files are committed and rebuilt only when this program changes.
//
//   streamgen <repository folder>   writes below <folder>/data/

#include "platform/audio/VorbisStream.h"
#include "vykSound/stream/StreamPlayer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int32_t kRate = 22050;
constexpr double kSeconds = 1.6;
constexpr int32_t kSyllables = 5;
constexpr float kLipRate = 30.0f;
constexpr int32_t kLipFrameBytes = 12;

// The loudness of the line at a time: a raised sine per syllable with short gaps between them.
double Envelope(double t)
{
    const double syllable = kSeconds / kSyllables;
    const double phase = std::fmod(t, syllable) / syllable;
    return phase < 0.85 ? std::pow(std::sin(M_PI * phase / 0.85), 0.6) : 0.0;
}

std::vector<int16_t> Voice()
{
    const int32_t frames = int32_t(kSeconds * kRate);
    std::vector<int16_t> data(static_cast<size_t>(frames));
    double phase = 0.0;
    for (int32_t i = 0; i < frames; ++i) {
        const double t = double(i) / kRate;
        const int32_t syllable = int32_t(t / (kSeconds / kSyllables));
        // The pitch falls over the line and lifts a little on each syllable.
        const double pitch = 170.0 - 30.0 * t / kSeconds + 12.0 * (syllable % 2);
        phase += 2.0 * M_PI * pitch / kRate;
        // A buzz of harmonics, louder around a formant that moves from syllable to syllable.
        const double formant = 500.0 + 250.0 * (syllable % 3);
        double sample = 0.0;
        for (int32_t h = 1; h <= 12; ++h) {
            const double distance = (h * pitch - formant) / 300.0;
            sample += std::sin(h * phase) * std::exp(-distance * distance) / h;
        }
        data[size_t(i)] = int16_t(std::lrint(9000.0 * Envelope(t) * sample));
    }
    return data;
}

void Word(std::string& bytes, int32_t at, uint32_t value)
{
    for (int32_t i = 0; i < 4; ++i)
        bytes[size_t(at + i)] = char((value >> (8 * i)) & 0xFF);
}

std::string StreamFile(const std::vector<int16_t>& voice)
{
    vyk::Array<uint8_t> ogg;
    if (!vyk::EncodeVorbis(voice.data(), int32_t(voice.size()), 1, kRate, 0.3f, 2049, ogg))
        return std::string();
    std::string bytes(kStreamHeaderBytes, '\0');
    Word(bytes, 4, kRate);
    Word(bytes, 8, uint32_t(-1));
    Word(bytes, 12, uint32_t(voice.size()));
    Word(bytes, 16, 0);
    return bytes + std::string(reinterpret_cast<const char*>(ogg.begin()), size_t(ogg.Count()));
}

std::string LipFile()
{
    const int32_t frames = int32_t(kSeconds * kLipRate);
    std::string bytes(16, '\0');
    Word(bytes, 0, 0);
    Word(bytes, 4, kLipFrameBytes);
    Word(bytes, 8, uint32_t(frames * kLipFrameBytes));
    uint32_t rate = 0;
    std::memcpy(&rate, &kLipRate, 4);
    Word(bytes, 12, rate);
    for (int32_t f = 0; f < frames; ++f) {
        const double t = f / double(kLipRate);
        const int32_t syllable = int32_t(t / (kSeconds / kSyllables));
        std::string frame(kLipFrameBytes, '\0');
        frame[0] = char(std::lrint(255.0 * Envelope(t)));
        frame[1] = char(syllable % 2 == 0 ? std::lrint(180.0 * Envelope(t)) : 0);
        bytes += frame;
    }
    return bytes;
}

bool Write(const std::string& path, const std::string& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || bytes.empty()) {
        std::fprintf(stderr, "streamgen: cannot write %s\n", path.c_str());
        if (file)
            std::fclose(file);
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: streamgen <repository folder>\n");
        return 2;
    }
    const std::string data = std::string(argv[1]) + "/data/";
    const std::string definition = "KeywordTable {\n"
                                   "    string type = \"lipstream\";\n"
                                   "    string group = \"vo\";\n"
                                   "    int8 priority = 10;\n"
                                   "}\n";
    const bool ok = Write(data + "resources/sounds/vo/pc/welcome.str", StreamFile(Voice())) &&
                    Write(data + "resources/sounds/vo/welcome.lip", LipFile()) &&
                    Write(data + "assets/sounds/vo/welcome.snd", definition);
    return ok ? 0 : 1;
}
