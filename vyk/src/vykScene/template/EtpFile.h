#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/text/String.h"

#include <cfloat>
#include <cstdint>

namespace vyk {

// One collision sphere of a template, centred on the model's z axis; valid is 1 for every parsed entry.
struct EtpCollisionSphere {
    uint8_t valid = 0;
    int32_t z = 0;
    int32_t radius = 0;
    int32_t flagsLow = 0;
    int32_t flagsHigh = 0;
};

// The parsed description of one entity template (".etp"): a creature class's models, animations,
// scripts, collision spheres, placement and lighting flags and how much of it to remove with two, three
// or four players. Every name stored from a template is lower case and stored as written, extension and
// all. A parse adds to what the record holds already, except for the remove settings.
class EtpFile {
public:
    // The nesting of includes at which a further include is refused: a template that includes itself,
    // directly or through others, stops there.
    static constexpr int32_t kMostIncludeNesting = 16;
    // The includes one parse splices at the most: includes side by side within the nesting limit would
    // otherwise multiply the text to no end.
    static constexpr int32_t kMostIncludes = 256;

    EtpFile();

    // Parses length characters of the text into etp; fileName (the template's path) is for messages only.
    // Never fails: what cannot be used is reported and skipped.
    static bool Parse(const char* text, int32_t length, EtpFile& etp, const char* fileName);
    // Resolves the name as an entity template (a bare name through the name registry), fetches the file
    // and parses it. False, with etp untouched, when the file cannot be had.
    static bool Load(const String& name, EtpFile& etp);
    // Writes the first model, the script class and the behaviour, each that is set, as a minimal template.
    // Nothing happens when the file cannot be opened.
    static void WriteLines(const String& path, const EtpFile& etp);

    // The unknown-flag warning is given once a run; a new run starts without it.
    static void ForgetUnknownFlagWarning() { s_unknownFlagWarned = false; }

    Array<String> models;
    Array<String> anims;
    Array<String> dummyAnims;
    String aniScript;
    String behavior;
    String goScript;
    String parentTune;
    float vtxBlendLodDist = FLT_MAX;
    float scale = 1.0f;
    float initPriority = 0.0f;
    // For 2, 3 and 4 user players.
    uint32_t removePercent[3] = {};
    bool removeRandomly[3] = {};
    Array<EtpCollisionSphere> collisionSpheres;
    bool notPlaceable = false;
    bool waitToUseAnims = false;
    bool isStatic = false;
    bool staticCollision = false;
    bool collisionResponseStop = false;
    bool neverCull = false;
    bool helperObj = false;
    bool alwaysLit = false;
    bool neverLit = false;
    bool tokenChallenge = false;
    bool keepRenderModelData = false;
    bool training = false;

private:
    friend class EtpParser;

    static inline bool s_unknownFlagWarned = false;
};

} // namespace vyk
