#pragma once

#include "vykAnim/reel/AnimReel.h"
#include "vykScene/message/CreatureMsgs.h"
#include "vykScene/template/EtpFile.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/text/String.h"

#include <cstdint>
#include <memory>

class Creature;
class RegionDBase;

namespace vyk {
class Animation;
class AnimationSource;
class Model;
class ScriptType;
class ResourceInput;
} // namespace vyk

// One creature class at run time: what every creature of the class shares (model, animation or deferred
// reels, top-level behaviour, script class, tune data, the parsed entity template) and the resources the
// class keeps loaded while it lives. Creatures are made only through their class's factory. Factories are
// registered by class name from their construction to their destruction. Releasing the last reference
// only marks a factory unreferenced: a purge or the shutdown deletes it.
class CreatureFactory : public vyk::RefCount {
public:
    using ReelList = vyk::Array<vyk::RefCountPtr<vyk::AnimReel>>;
    using ResourceList = vyk::Array<vyk::RefCountPtr<vyk::RefCount>>;

    static void* operator new(size_t size) { return vyk::Alloc(size, vyk::AllocKind::CreatureFactories); }
    static void operator delete(void* block) { vyk::Free(block); }

    // Registers the factory under the class name, replacing an older one of the name. An unknown behaviour
    // name is reported and leaves a factory that refuses to make creatures. tuneData: owned from then on,
    // freed with operator delete; etp: copied when given.
    CreatureFactory(const vyk::String& className, vyk::Model* model, vyk::Animation* animation,
                    const vyk::String& behaviorName, void* tuneData, const vyk::String& scriptName,
                    const vyk::String& aniScript, const ReelList& deferredReels, const vyk::EtpFile* etp,
                    const ResourceList& resources);
    ~CreatureFactory() override;
    CreatureFactory(const CreatureFactory&) = delete;
    CreatureFactory& operator=(const CreatureFactory&) = delete;

    // The last release marks the factory unreferenced; it stays alive and registered.
    void Destroy() override { m_unreferenced = true; }
    virtual const void* GetTuneData() const { return m_tuneData.get(); }
    // The tune record's size in bytes; readers of fixed records refuse shorter ones.
    int32_t TuneDataSize() const { return m_tuneDataSize; }
    void SetTuneDataSize(int32_t size) { m_tuneDataSize = size; }
    virtual vyk::BehaviorCreator GetBehaviorCreator() const { return m_behaviorCreator; }
    virtual vyk::String GetScriptName() const { return m_scriptName; }
    virtual const vyk::String& GetClassName() const { return m_className; }
    // A creature of one of a region's actors, read from the actor chunk at the input. A class without an
    // animation of its own gives the creature one made from the extra reels and its deferred reels, named
    // "<instance>:<region>", which the region keeps as long as it lives.
    virtual Creature* CreateCreatureFromActor(vyk::ResourceInput& input, RegionDBase* region,
                                              vyk::Model* modelOverride, const ReelList* extraReels);
    // A new creature of the class; null when the class's behaviour is missing. An empty script name takes
    // the class's script, in the package that holds it. The overrides, when given, replace the class's
    // model and animation. initData: owned by the creature from then on, initDataSize bytes long; without
    // one a class whose template names a behaviour gives its default init data.
    virtual Creature* CreateCreature(const vyk::Vec3& position, const vyk::Vec3& rotation, const vyk::Vec3& scale,
                                     const vyk::String& name, void* initData, const vyk::String& scriptName,
                                     RegionDBase* region, vyk::Model* modelOverride,
                                     vyk::AnimationSource* animationOverride, int32_t initDataSize = 0);
    // Keeps each resource loaded with the class; one already held is held once.
    virtual void HoldResources(const ResourceList& resources);
    virtual void HoldResource(const vyk::RefCountPtr<vyk::RefCount>& resource);
    // Holds the effects ("effect", "chunkdeatheffect") and sounds ("sound") that the script class and its
    // bases name as initial values of their native members; "package/class", or a class of "creatures".
    void ReadClassScript(const vyk::String& scriptName);

    // Null when the class was made without an entity template.
    const vyk::EtpFile* Etp() const { return m_etp.get(); }
    bool IsUnreferenced() const { return m_unreferenced; }
    bool IsBehaviorMissing() const { return m_behaviorMissing; }
    const vyk::String& AniScript() const { return m_aniScript; }
    const ReelList& DeferredReels() const { return m_deferredReels; }
    const ResourceList& HeldResources() const { return m_heldResources; }
    vyk::Model* GetModel() const { return m_model.Get(); }
    vyk::Animation* GetAnimation() const { return m_animation.Get(); }

    // The last piece of the template's parent tune, set by the class builder.
    vyk::String parentTuneName;

private:
    // The animation of one actor of a class without its own: the extra reels, then the deferred ones.
    vyk::RefCountPtr<vyk::Animation> MakeInstanceAnimation(const vyk::String& instanceName, const RegionDBase* region,
                                                           const ReelList* extraReels) const;

    struct TuneDataDeleter {
        void operator()(void* data) const { operator delete(data); }
    };

    std::unique_ptr<vyk::EtpFile> m_etp;
    bool m_unreferenced = false;
    vyk::String m_className;
    vyk::String m_aniScript;
    ReelList m_deferredReels{vyk::AllocKind::CreatureFactories};
    ResourceList m_heldResources{vyk::AllocKind::CreatureFactories};
    vyk::RefCountPtr<vyk::Model> m_model;
    vyk::RefCountPtr<vyk::Animation> m_animation;
    vyk::BehaviorCreator m_behaviorCreator = nullptr;
    bool m_behaviorMissing = false;
    // Lower case.
    vyk::String m_scriptName;
    std::unique_ptr<void, TuneDataDeleter> m_tuneData;
    int32_t m_tuneDataSize = 0;
};

// The registered factory of the class name (compared byte for byte), else the class built from its entity
// template (the class name unless one is given) with the models given replacing the template's; null when
// it cannot be built. Adds no reference.
CreatureFactory* FindCreatureFactory(const vyk::String& className, const vyk::Array<vyk::String>* models = nullptr,
                                     const vyk::String* templateName = nullptr);
bool HasCreatureFactory(const vyk::String& className);
// Whether a registered class has the model as its main model.
bool AnyCreatureFactoryHasModel(const vyk::Model* model);
// Deletes the factories that are unreferenced with no holder, again and again while a pass deletes one:
// deleting a factory may leave the factories it held unreferenced.
void PurgeUnreferencedCreatureFactories();
// Deletes every factory at shutdown, those without holders first; each one still held is named with its
// count, since its holders are left with a dangling reference.
void RemoveAllCreatureFactories();
// The registry's listing for the trace output, which prints nothing.
void ShowCreatureFactories();
// A new creature of the class, placed and scaled, with the init data (owned by the creature) and the
// instance name ("birthed " and the class name when empty), without a script of its own, a region or
// overrides; null when the class has no factory.
Creature* SpawnCreatureScaled(const vyk::String& className, const vyk::Vec3& position, const vyk::Vec3& rotation,
                              const vyk::Vec3& scale, void* initData, const vyk::String& instanceName);
// The same at the origin, unturned and unscaled, under the made-up name.
Creature* SpawnCreature(const vyk::String& className, void* initData);
// How a native member of a script names the kind of resource its initial value is: by the member's own
// name, or by its native type's name.
enum class ScriptResourceKey { MemberName, NativeTypeName };
// Adds to resources, each once, the effects ("effect", "chunkdeatheffect") and sounds ("sound") that the
// script type and its bases name as initial values of their native members.
void CollectScriptResources(const vyk::ScriptType* type, ScriptResourceKey key,
                            CreatureFactory::ResourceList& resources);
// The name of the package holding the script class: "creatures" when it does, else the first registered
// package that does, else empty.
vyk::String FindScriptPackage(const vyk::String& className);
