#pragma once

#include "vykRender/renderdata/AnimationInst.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/text/Symbol.h"

namespace vyk {

class AnimReel;
class AnimationSystem;
class ChunkOutput;
class String;
struct AnimTables;

// A compiled animation, as the animation runtime plays it. Counted; the runtime derives the full
// state-machine form and the light-weight form from it. A registered animation leaves its system's
// registry when it dies; one that outlives its system has been told to forget it. It is the animation
// source that an animated model instance asks for its skeleton instance.
class Animation : public TaggedRefCount<AllocKind::Animation>, public AnimationSource {
public:
    // The written form opens with the format version and the kind of animation; the body follows.
    static constexpr int32_t kFormatVersion = 0;
    enum Kind : int32_t {
        kKindStandard = 0,
        kKindLite = 1,
    };
    // The annotated text form labels the kind word and follows it with a comment line.
    static constexpr const char* kStandardKind = "AnimationStandard";
    static constexpr const char* kStandardVersion = "Anim Version 1";
    static constexpr const char* kLiteKind = "AnimationLite";
    static constexpr const char* kLiteVersion = "AnimLite Version 1";

    Animation() = default;
    ~Animation() override;
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    // A new instance that plays the animation on the skeleton, owned by the caller; null when the kind
    // of animation has no instance to give, as the base has none.
    virtual AnimationInst* CreateInstance(const Skeleton* /*skeleton*/) { return nullptr; }
    // Turns the references of freshly compiled data into pointers, once, before any instance exists;
    // nothing to do for the base.
    virtual void Link() {}
    // Writes the form that the animation loader reads back: version, kind, then the body. False when
    // written; true, with nothing written, for an animation that is neither of the two kinds.
    virtual bool Write(ChunkOutput& /*out*/) const { return true; }

    // The state-machine data the animation's instances play; null for an animation without states.
    // Instances read it through the animation each time, so that a rebuilt animation reaches them all.
    virtual const AnimTables* GetTables() const { return nullptr; }
    // Compiles the script at path again for the reels and the skeleton and plays the new data from
    // then on; false, with the animation left as it was, when it does not compile. A development aid.
    virtual bool Recompile(const String& /*path*/, const Array<RefCountPtr<AnimReel>>& /*reels*/,
                           const Skeleton* /*skeleton*/)
    {
        return false;
    }

    // Set by the registry the animation enters; null makes the destructor leave no registry.
    void SetOwner(AnimationSystem* owner) { m_owner = owner; }
    AnimationSystem* GetOwner() const { return m_owner; }
    // The name the animation is registered under; empty for one that is not.
    const Symbol& GetName() const { return m_name; }
    void SetName(const Symbol& name) { m_name = name; }

    AnimationInst* CreateSkeletonInstance(const Skeleton* skeleton) final { return CreateInstance(skeleton); }

protected:
    // The version and the kind word, with the text form's label and comment line.
    static void WriteHeader(ChunkOutput& out, Kind kind);

private:
    AnimationSystem* m_owner = nullptr;
    Symbol m_name;
};

} // namespace vyk
