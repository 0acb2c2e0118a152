// Writes the reels that the game makes rather than exports: the box creature's walk, a loop of one
// second (31 frames, the last equal to the first). The skeleton is the box creature's: a root, a body
// box, a head box, two leg boxes and two arm boxes, bone ids 0 to 6. Rotations are authored in degrees,
// as exporters write them; the reel is compressed as the game compresses reels at load and written in
// the packed form, so that the game loads it as it is.
//
//   reelgen <repository folder>   writes <folder>/data/resources/animations/box_walk/box_walk.anc, where
//                                 the game looks for the reel box_walk

#include "vykAnim/reel/AnimReel.h"
#include "vykAnim/reelfile/AnimReelChunk.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/text/Symbol.h"
#include "vykSys/text/SymbolManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kFrames = 31;
constexpr float kTurn = 6.2831853f;
// The walk is laid out for a creature two and a bit design units tall; the box creature's model is this
// many times larger, at the size of the game's units (about an inch), and so are the walk's translations.
constexpr float kSize = 32.0f;

enum Bone : uint16_t { kRoot, kBody, kHead, kLeftLeg, kRightLeg, kLeftArm, kRightArm };
enum Field : uint8_t { kRotation = 0, kTranslation = 1, kScale = 2 };

struct Track {
    uint16_t bone;
    uint8_t field;
    uint8_t type;
    // Value at a phase of the cycle in [0, 1].
    std::function<float(float)> value;
};

float Swing(float phase, float degrees, float offset = 0.0f)
{
    return degrees * std::sin(kTurn * (phase + offset));
}

// The walk, with z up and the creature facing +x: legs swing 30 degrees about y in opposite phase, arms
// against their legs, the body bobs along z twice per cycle and sways, the head counters the sway.
// Translations are laid out in design units and written kSize times larger; like the model's joint pivots,
// they are points of the model's own space: a joint whose translation equals its pivot stays where the
// model puts it, so the body's and the head's translations are their pivots (body (0, 0, 1), head
// (0, 0, 1.6), before scaling) and the root stays at the origin.
std::vector<Track> Walk()
{
    std::vector<Track> tracks = {
        {kRoot, kTranslation, 0, [](float) { return 0.0f; }},
        {kRoot, kTranslation, 1, [](float) { return 0.0f; }},
        {kRoot, kTranslation, 2, [](float) { return 0.0f; }},
        {kBody, kRotation, 0, [](float p) { return Swing(p, 3.0f, 0.25f); }},
        {kBody, kRotation, 2, [](float p) { return Swing(p, 6.0f); }},
        {kBody, kTranslation, 2, [](float p) { return 1.0f + 0.03f * std::cos(2.0f * kTurn * p); }},
        {kHead, kRotation, 2, [](float p) { return Swing(p, -4.0f); }},
        {kHead, kTranslation, 2, [](float) { return 1.6f; }},
        {kLeftLeg, kRotation, 1, [](float p) { return Swing(p, 30.0f); }},
        {kLeftLeg, kTranslation, 1, [](float) { return 0.15f; }},
        {kLeftLeg, kTranslation, 2, [](float) { return 0.4f; }},
        {kRightLeg, kRotation, 1, [](float p) { return Swing(p, 30.0f, 0.5f); }},
        {kRightLeg, kTranslation, 1, [](float) { return -0.15f; }},
        {kRightLeg, kTranslation, 2, [](float) { return 0.4f; }},
        {kLeftArm, kRotation, 1, [](float p) { return Swing(p, 25.0f, 0.5f); }},
        {kLeftArm, kRotation, 0, [](float) { return 8.0f; }},
        {kLeftArm, kTranslation, 1, [](float) { return 0.55f; }},
        {kLeftArm, kTranslation, 2, [](float) { return 1.5f; }},
        {kRightArm, kRotation, 1, [](float p) { return Swing(p, 25.0f); }},
        {kRightArm, kRotation, 0, [](float) { return -8.0f; }},
        {kRightArm, kTranslation, 1, [](float) { return -0.55f; }},
        {kRightArm, kTranslation, 2, [](float) { return 1.5f; }},
    };
    for (Track& track : tracks) {
        if (track.field == kTranslation)
            track.value = [design = std::move(track.value)](float p) { return kSize * design(p); };
    }
    for (uint16_t bone = kRoot; bone <= kRightArm; ++bone) {
        for (uint8_t type = 0; type < 3; ++type)
            tracks.push_back({bone, kScale, type, [](float) { return 1.0f; }});
    }
    return tracks;
}

vyk::RefCountPtr<vyk::AnimReelChunk> SourceChunk(std::vector<Track> tracks)
{
    std::sort(tracks.begin(), tracks.end(), [](const Track& a, const Track& b) {
        return vyk::ChannelIndexEntry::MakeKey(a.bone, a.field, a.type) <
               vyk::ChannelIndexEntry::MakeKey(b.bone, b.field, b.type);
    });
    vyk::RefCountPtr<vyk::AnimReelChunk> chunk(new (vyk::AllocKind::Misc) vyk::AnimReelChunk);
    chunk->nFrames = kFrames;
    chunk->labels[vyk::Symbol::FromText("footfall_left")] = 0.25f;
    chunk->labels[vyk::Symbol::FromText("footfall_right")] = 0.75f;
    for (const Track& track : tracks) {
        vyk::AnimChannelChunk record;
        record.deltaTime = 1.0f / 30.0f;
        record.sampleCount = kFrames;
        record.data = vyk::Array<uint8_t>(kFrames * 4, 0, vyk::AllocKind::AnimReel);
        for (int frame = 0; frame < kFrames; ++frame) {
            float sample = track.value(float(frame) / float(kFrames - 1));
            std::memcpy(record.data.begin() + frame * 4, &sample, 4);
        }
        chunk->channels.Add(std::move(record));
        chunk->associations.Add({track.bone, track.field, track.type, 0});
    }
    return chunk;
}

bool WriteReel(const std::string& path, const char* name, std::vector<Track> tracks)
{
    vyk::RefCountPtr<vyk::AnimReelChunk> source = SourceChunk(std::move(tracks));
    vyk::RefCountPtr<vyk::AnimReel> reel(new vyk::AnimReel(*source, vyk::Symbol::FromText(name), nullptr));
    vyk::RefCountPtr<vyk::AnimReelChunk> packed = vyk::AnimReelChunk::FromReel(*reel);
    vyk::MemChunkOutput bytes(vyk::ChunkOutput::kBinary, 4096, vyk::AllocKind::VykAnim);
    FILE* file = packed && packed->WriteFile(bytes) ? std::fopen(path.c_str(), "wb") : nullptr;
    const vyk::DataBuffer written = bytes.Written();
    const bool wrote = file && std::fwrite(written.Data(), 1, written.Size(), file) == written.Size();
    if (file && std::fclose(file) != 0)
        return false;
    if (!wrote) {
        std::fprintf(stderr, "reelgen: could not write '%s'\n", path.c_str());
        return false;
    }
    std::printf("reelgen: wrote '%s': %d channels, %d frames\n", path.c_str(), reel->GetChannelCount(),
                reel->GetFrameCount());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: reelgen <repository folder>\n");
        return 2;
    }
    vyk::SymbolManager::Create();
    const std::string folder = std::string(argv[1]) + "/data/resources/animations/box_walk/";
    return WriteReel(folder + "box_walk.anc", "box_walk", Walk()) ? 0 : 1;
}
