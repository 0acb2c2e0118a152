#pragma once

#include "vykFile/resource/ResourceLoader.h"

namespace vyk {

class AnimationSystem;
class MemResourceInput;
class SymbolTable;

// The loader of reels, chunk "animreel": its input is positioned at the chunk's header, whose version
// says where the reel's name and body version are. A reel already registered under the name is the
// result, and no body is read. A built reel registers itself with the animation system.
class AnimReelLoader : public ResourceLoader {
public:
    static constexpr const char* kTypeId = "animreel";

    explicit AnimReelLoader(AnimationSystem* system) : ResourceLoader(kTypeId), m_system(system) {}

    // The reel, with no reference for the caller, or null with a message naming the reel.
    RefCount* Load(ResourceInput& input, const Symbol& name) override;
    // A reel file held whole in memory: the outer chunk and its "symlist", then the reel chunk. Null, with
    // a message, for bytes that are no such file.
    RefCount* LoadFileImage(const uint8_t* bytes, uint32_t size, const Symbol& name);
    // Enters the outer chunk of a reel file held whole in the input and reads its "symlist": the input is
    // left at the reel chunk, and its symbol table (owned by the input) is the result. Null, with a
    // message naming the file, for bytes that are no such file.
    static SymbolTable* EnterReelFile(MemResourceInput& input, uint32_t size, const char* fileName);

private:
    AnimationSystem* m_system;
};

// The loader of compiled animations, chunk "animatio": a registered animation of the name, or the one
// read from the written form, registered under the name. The form starts with its kind text: the light
// form is read here, the standard form by the system's reader.
class AnimationLoader : public ResourceLoader {
public:
    static constexpr const char* kTypeId = "animatio";

    explicit AnimationLoader(AnimationSystem* system) : ResourceLoader(kTypeId), m_system(system) {}

    RefCount* Load(ResourceInput& input, const Symbol& name) override;

private:
    AnimationSystem* m_system;
};

} // namespace vyk
