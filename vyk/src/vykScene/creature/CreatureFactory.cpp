/*
 * Keeps a registry of creature classes by name and makes creatures from them. A factory enters
 * itself into the registry when constructed and gathers the effects and sounds its script class
 * names; a lookup returns the registered factory or has CreatureClass build one from its entity
 * template. Spawn calls and region actors both end in CreateCreature, which settles script, init
 * data, model and animation before it constructs the creature. Registry pointers count as no
 * reference and the last release only sets a flag, so factories are deleted by the purge or at
 * shutdown, where deleting one can release others.
 */
#include "vykScene/creature/CreatureFactory.h"

#include "vykAnim/reel/AnimReel.h"
#include "vykAnim/system/Animation.h"
#include "vykAnim/system/AnimationSystem.h"
#include "vykRender/effect/EffectManager.h"
#include "vykRender/effect/EffectType.h"
#include "vykRender/model/Model.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureClass.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/runtime/NativeType.h"
#include "vykScript/runtime/Package.h"
#include "vykScript/runtime/ScriptType.h"
#include "vykSound/core/Sound.h"
#include "vykSound/core/SoundManager.h"
#include "vykSys/containers/Map.h"
#include "vykSys/log/DebugLog.h"

#include <cstring>

namespace {

constexpr const char* kCreaturesPackage = "creatures";

// The one registry of creature classes by name; it holds no references.
vyk::Map<vyk::String, CreatureFactory*>& Registry()
{
    // Built on the first call, so a factory constructed during static initialization still finds a
    // registry.
    static vyk::Map<vyk::String, CreatureFactory*> registry;
    return registry;
}

bool HasSlash(const vyk::String& name)
{
    return std::strchr(name.CText(), '/') != nullptr;
}

// Callers take a negative key as a name the script name table does not hold.
int32_t NameId(const vyk::ScriptManager& scripts, const vyk::String& name)
{
    return scripts.Names().Find(name.CText(), name.Length());
}

int32_t NameId(const vyk::ScriptManager& scripts, const char* name)
{
    return scripts.Names().Find(name, uint32_t(std::strlen(name)));
}

// The class a script name names: "package/.../class", or a class of "creatures".
vyk::ScriptType* FindScriptClass(const vyk::ScriptManager& scripts, const vyk::String& scriptName)
{
    // "a/b/c" gives package "a" and class "c": the text between the first and last slash is
    // ignored. "golem" has no slash and is looked up in "creatures".
    const uint32_t first = scriptName.FindCText("/", 0);
    vyk::String package = vyk::String::FromText(kCreaturesPackage);
    vyk::String className = scriptName;
    if (first != vyk::String::kNotFound) {
        package = vyk::String::Substring(scriptName, 0, first);
        const uint32_t last = scriptName.ReverseFindChar('/', scriptName.Length());
        className = vyk::String::Substring(scriptName, last + 1, scriptName.Length());
    }
    const int32_t classKey = NameId(scripts, className);
    const int32_t packageKey = NameId(scripts, package);
    // Tested before the class key is narrowed to 16 bits: -1 would turn into 65535 and could pass
    // for a real key.
    if (classKey < 0 || packageKey < 0)
        return nullptr;
    return scripts.FindTypeInPackage(uint16_t(classKey), packageKey);
}

} // namespace

// The order matters at the end: the script name is lowered and the given resources are stored
// before ReadClassScript runs, since it searches by the lowered name and adds only resources not
// held yet.
CreatureFactory::CreatureFactory(const vyk::String& className, vyk::Model* model, vyk::Animation* animation,
                                 const vyk::String& behaviorName, void* tuneData, const vyk::String& scriptName,
                                 const vyk::String& aniScript, const ReelList& deferredReels,
                                 const vyk::EtpFile* etp, const ResourceList& resources)
    : m_className(className), m_aniScript(aniScript), m_model(model), m_animation(animation), m_scriptName(scriptName),
      m_tuneData(tuneData)
{
    for (const vyk::RefCountPtr<vyk::AnimReel>& reel : deferredReels)
        m_deferredReels.Add(reel);
    vyk::BehaviorManager* behaviors = vyk::BehaviorManager::Instance();
    m_behaviorCreator = behaviors ? behaviors->FindName(behaviorName.CText()) : nullptr;
    // An empty behaviour name is no error: the creator stays null and the class still makes
    // creatures. A name that is given counts as missing also when there is no behaviour manager to
    // ask.
    if (!m_behaviorCreator && !behaviorName.IsEmpty()) {
        DebugPrint("CreatureFactory: failed to find behavior '%s' for creature class '%s'", behaviorName.CText(),
                   className.CText());
        m_behaviorMissing = true;
    }
    m_scriptName.ToLower();
    if (etp)
        m_etp.reset(new (vyk::AllocKind::CreatureFactories) vyk::EtpFile(*etp));
    if (behaviors)
        behaviors->RegisterCreature(className, behaviorName);
    // An older factory of the name is not deleted here; it only stops being found by name.
    Registry()[className] = this;
    for (const vyk::RefCountPtr<vyk::RefCount>& resource : resources)
        m_heldResources.Add(resource);
    ReadClassScript(m_scriptName);
}

CreatureFactory::~CreatureFactory()
{
    m_etp.reset();
    m_tuneData.reset();
    // Erased only while the entry still points to this factory, so destroying a replaced one
    // leaves its successor registered. It comes before the releases below, so nothing they set off
    // can find this half-destroyed factory by name.
    Registry().EraseIfValue(m_className, this);
    // Holders left at shutdown: each step down to 0 only marks the factory unreferenced.
    while (GetRefCount() > 0)
        ReleaseRef();
    m_scriptName = vyk::String();
    m_animation = vyk::RefCountPtr<vyk::Animation>();
    m_model = vyk::RefCountPtr<vyk::Model>();
    // Letting go of a held class may delete nothing: released classes only become unreferenced.
    m_heldResources.Clear();
    m_deferredReels.Clear();
}

// Runs for the class's own script on construction and again for each script a caller passes to
// CreateCreature, so the resources of such scripts stay held for the factory's life. An unknown
// class gives a null type, for which CollectScriptResources adds nothing.
void CreatureFactory::ReadClassScript(const vyk::String& scriptName)
{
    const vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    if (scriptName.IsEmpty() || !scripts)
        return;
    CollectScriptResources(FindScriptClass(*scripts, scriptName), ScriptResourceKey::MemberName, m_heldResources);
}

void CollectScriptResources(const vyk::ScriptType* type, ScriptResourceKey key,
                            CreatureFactory::ResourceList& resources)
{
    const vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    if (!scripts)
        return;
    // Looked up once before the walk, so matching a member takes only integer comparisons.
    const int32_t effectKey = NameId(*scripts, "effect");
    const int32_t deathEffectKey = NameId(*scripts, "chunkdeatheffect");
    const int32_t soundKey = NameId(*scripts, "sound");
    for (; type; type = type->Super()) {
        for (const vyk::ScriptVariable& member : type->DataMembers()) {
            // ValueName below needs both the native type and a set initial value; a member without
            // them names no resource.
            if (member.type.Kind() != vyk::kTypeNative || !member.InitialType() || !member.initial)
                continue;
            const vyk::Symbol name = member.InitialType()->ValueName(member.initial);
            if (name.IsEmpty())
                continue;
            // By MemberName, a member called "sound" matches whatever its native type is called;
            // by NativeTypeName, a member of any name matches when its native type is called
            // "sound".
            const int32_t id =
                key == ScriptResourceKey::MemberName ? member.name.canonical : member.type.Name().canonical;
            if (id == effectKey || id == deathEffectKey) {
                if (vyk::EffectManager* effects = vyk::EffectManager::Instance())
                    CreatureClass::CollectUnique(effects->GetEffect(name), resources);
            } else if (id == soundKey) {
                if (vyk::SoundManager* sounds = vyk::SoundManager::Instance())
                    CreatureClass::CollectUnique(sounds->GetSound(name).Get(), resources);
            }
        }
    }
}

// Each argument the caller leaves out is filled from the class before the creature is constructed:
// script, init data, model and animation. A class with a missing behaviour is refused before any
// of this.
Creature* CreatureFactory::CreateCreature(const vyk::Vec3& position, const vyk::Vec3& rotation, const vyk::Vec3& scale,
                                          const vyk::String& name, void* initData, const vyk::String& scriptName,
                                          RegionDBase* region, vyk::Model* modelOverride,
                                          vyk::AnimationSource* animationOverride, int32_t initDataSize)
{
    if (m_behaviorMissing) {
        DebugPrint("CreatureFactory::CreateCreature: failed to create creature '%s' of class '%s' with missing "
                   "behavior.",
                   name.CText(), m_className.CText());
        return nullptr;
    }
    ReadClassScript(scriptName);
    // A script named by the caller is used as given; the class's own is looked for in the packages.
    vyk::String script = scriptName;
    // A class script "golem" held by package "creatures" becomes "creatures/golem", while
    // "mine/golem" is taken unchanged. When no package has it, the error is printed, the script
    // stays empty and the creature is still made.
    if (script.IsEmpty() && !m_scriptName.IsEmpty()) {
        if (HasSlash(m_scriptName)) {
            script = m_scriptName;
        } else {
            const vyk::String package = FindScriptPackage(m_scriptName);
            if (!package.IsEmpty())
                script = package + "/" + m_scriptName;
            else
                DebugPrint(" Error creating creature of class '%s': can't find the script '%s' in any package.\n",
                           m_className.CText(), m_scriptName.CText());
        }
    }
    // Defaults are built only when the caller gave no init data and the template names a
    // behaviour. What the default record refers to is resolved into m_heldResources, so it stays
    // held with the class, and the image's size replaces the caller's initDataSize.
    if (!initData && m_etp && !m_etp->behavior.IsEmpty()) {
        vyk::ResourceReferences references;
        const vyk::StructImage image = CreatureClass::DefaultInitImage(m_className, &references);
        CreatureClass::ResolveResourceReferences(references, m_heldResources);
        initData = CreatureClass::DetachRecord(image);
        initDataSize = image.Size();
    }
    // The info points at this call's arguments and at the local script string, so the creature has
    // to copy whatever it needs of them after its constructor returns.
    CreatureCreateInfo info;
    info.position = &position;
    info.rotation = &rotation;
    info.scale = &scale;
    info.model = modelOverride ? modelOverride : m_model.Get();
    info.animation = animationOverride ? animationOverride : m_animation.Get();
    info.topCreator = m_behaviorCreator;
    info.scriptName = &script;
    info.initData = initData;
    info.initDataSize = initDataSize;
    info.classData = m_tuneData.get();
    info.name = &name;
    info.creatureClass = this;
    info.region = region;
    return ::new (vyk::AllocKind::Creature) Creature(info);
}

// Reads name, placement, script and init record from the actor chunk and passes them on to
// CreateCreature. The scale is fixed at 1, as the chunk reader is given none to fill.
Creature* CreatureFactory::CreateCreatureFromActor(vyk::ResourceInput& input, RegionDBase* region,
                                                  vyk::Model* modelOverride, const ReelList* extraReels)
{
    vyk::Vec3 position;
    vyk::Vec3 rotation;
    const vyk::Vec3 scale{1.0f, 1.0f, 1.0f};
    vyk::String name;
    vyk::String script;
    vyk::ResourceReferences references;
    // The same test by which CreateCreature decides whether to fall back on default init data.
    const bool build = m_etp && !m_etp->behavior.IsEmpty();
    const vyk::StructImage image =
        CreatureClass::LoadActorImage(input, name, position, rotation, script, &references, build);
    CreatureClass::ResolveResourceReferences(references, m_heldResources);

    vyk::RefCountPtr<vyk::Animation> animation;
    // Made only for a class without an animation: it is passed as the override, which would
    // otherwise win over the class's own.
    if (!m_animation)
        animation = MakeInstanceAnimation(name, region, extraReels);
    Creature* creature = CreateCreature(position, rotation, scale, name, CreatureClass::DetachRecord(image), script,
                                        region, modelOverride, animation.Get(), image.Size());
    // The local reference ends on return, so the region takes one of its own. CollectUnique keeps
    // an animation that several actors share in the list once.
    if (animation && region)
        CreatureClass::CollectUnique(animation.Get(), region->resources);
    return creature;
}

// Returns null when there are no reels at all or no animation system; CreateCreature then falls
// back on the class's animation.
vyk::RefCountPtr<vyk::Animation> CreatureFactory::MakeInstanceAnimation(const vyk::String& instanceName,
                                                                      const RegionDBase* region,
                                                                      const ReelList* extraReels) const
{
    ReelList reels(vyk::AllocKind::CreatureFactories);
    if (extraReels)
        reels = *extraReels;
    for (const vyk::RefCountPtr<vyk::AnimReel>& reel : m_deferredReels)
        reels.Add(reel);
    vyk::AnimationSystem* animations = vyk::AnimationSystem::Instance();
    if (reels.IsEmpty() || !animations)
        return vyk::RefCountPtr<vyk::Animation>();
    // Instance "gate1" in region "cave" gives "gate1:cave", so equal instance names in two regions
    // get different animation names. Without a region the name is "gate1:".
    vyk::String animationName = instanceName;
    animationName.AppendCText(":");
    if (region)
        animationName += region->Name();
    // The script goes by its resource name: the animation system finds its file.
    return animations->GetAnimation(reels, m_model ? m_model->GetSkeleton() : nullptr, m_aniScript,
                                    vyk::Symbol::FromString(animationName), nullptr);
}

void CreatureFactory::HoldResources(const ResourceList& resources)
{
    for (const vyk::RefCountPtr<vyk::RefCount>& resource : resources)
        HoldResource(resource);
}

void CreatureFactory::HoldResource(const vyk::RefCountPtr<vyk::RefCount>& resource)
{
    CreatureClass::CollectUnique(resource.Get(), m_heldResources);
}

// A registered factory wins, and models and templateName then have no effect: they only steer the
// build of a class that is not registered yet.
CreatureFactory* FindCreatureFactory(const vyk::String& className, const vyk::Array<vyk::String>* models,
                                     const vyk::String* templateName)
{
    if (CreatureFactory* registered = Registry().FindValue(className))
        return registered;
    return CreatureClass::BuildFromEtp(className, models, templateName);
}

bool HasCreatureFactory(const vyk::String& className)
{
    return Registry().Contains(className);
}

// A null model matches a class that has no model.
bool AnyCreatureFactoryHasModel(const vyk::Model* model)
{
    for (const auto& entry : Registry()) {
        if (entry.second->GetModel() == model)
            return true;
    }
    return false;
}

// If A holds B and nothing else does, the first pass deletes A, which lets go of B and marks it
// unreferenced; the second deletes B and the third finds nothing and returns.
void PurgeUnreferencedCreatureFactories()
{
    vyk::Array<CreatureFactory*> purged(vyk::AllocKind::CreatureFactories);
    for (;;) {
        purged.Clear();
        // Collected before deleting, because each destructor erases its entry from the registry
        // being walked. The collected pointers stay valid through the pass, since a factory that
        // loses its last reference is only marked.
        for (const auto& entry : Registry()) {
            // Both tests are needed. The flag is not cleared when a released factory is taken up
            // again, so the count must be 0 as well; and a factory that was never referenced has
            // no flag and is kept.
            if (entry.second->GetRefCount() == 0 && entry.second->IsUnreferenced())
                purged.Add(entry.second);
        }
        if (purged.IsEmpty())
            return;
        for (CreatureFactory* factory : purged)
            delete factory;
    }
}

// Works on a copy of the pointers, since the destructors change the registry.
void RemoveAllCreatureFactories()
{
    vyk::Array<CreatureFactory*> left(vyk::AllocKind::CreatureFactories);
    for (const auto& entry : Registry())
        left.Add(entry.second);
    // Factories without holders first: deleting them releases what they hold.
    bool deleted = true;
    // A held factory is skipped and looked at again after its holder is gone: with B listed before
    // its holder A, the first pass deletes A and the second B. A pass that deletes nothing ends
    // the loop, leaving factories held from elsewhere or by one another.
    while (deleted && !left.IsEmpty()) {
        deleted = false;
        for (int32_t i = 0; i < left.Count();) {
            if (left[i]->GetRefCount() != 0) {
                ++i;
                continue;
            }
            delete left[i];
            // The index stays, because another factory not yet examined now stands in this place.
            left.RemoveAt(i);
            deleted = true;
        }
    }
    for (CreatureFactory* factory : left) {
        DebugPrint("RemoveAllCreatureFactories: creature class '%s' is still referenced %d times\n",
                   factory->GetClassName().CText(), factory->GetRefCount());
        delete factory;
    }
}

void ShowCreatureFactories()
{
    DebugTrace(" ShowCreatureFactories\n");
    for (const auto& entry : Registry())
        DebugTrace("  %s  %s  %d\n", entry.first.CText(), entry.second->GetClassName().CText(),
                   entry.second->GetRefCount());
}

Creature* SpawnCreatureScaled(const vyk::String& className, const vyk::Vec3& position, const vyk::Vec3& rotation,
                              const vyk::Vec3& scale, void* initData, const vyk::String& instanceName)
{
    CreatureFactory* factory = FindCreatureFactory(className);
    // Asked twice before the spawn gives up: a first build can fail on what it leaves loaded for a second.
    if (!factory)
        factory = FindCreatureFactory(className);
    if (!factory)
        return nullptr;
    // Class "golem" without an instance name gives "birthed golem".
    const vyk::String name = instanceName.IsEmpty() ? vyk::String::FromText("birthed ") + className : instanceName;
    // The empty script and null overrides select the class's own script, model and animation. The
    // init data's size keeps its default of 0, unless CreateCreature builds default data and sets
    // the size itself.
    return factory->CreateCreature(position, rotation, scale, name, initData, vyk::String(), nullptr, nullptr,
                                   nullptr);
}

Creature* SpawnCreature(const vyk::String& className, void* initData)
{
    return SpawnCreatureScaled(className, vyk::Vec3(), vyk::Vec3(), vyk::Vec3{1.0f, 1.0f, 1.0f}, initData,
                               vyk::String());
}

// The result is empty when the name is unknown to the script name table or no package holds the
// class; CreateCreature uses it as the prefix before the slash.
vyk::String FindScriptPackage(const vyk::String& className)
{
    const vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    if (!scripts)
        return vyk::String();
    const int32_t classKey = scripts->Names().Find(className.CText(), className.Length());
    if (classKey < 0)
        return vyk::String();
    const int32_t creaturesKey = scripts->Names().Find(kCreaturesPackage, uint32_t(std::strlen(kCreaturesPackage)));
    const vyk::Package* creatures = creaturesKey >= 0 ? scripts->FindPackage(creaturesKey) : nullptr;
    // "creatures" is asked first, so its class wins over one of the same name elsewhere. Among the
    // other packages the first hit in the order of Packages() counts.
    if (creatures && creatures->FindType(uint16_t(classKey)))
        return scripts->GetName(creaturesKey);
    for (const auto& entry : scripts->Packages()) {
        if (entry.second->FindType(uint16_t(classKey)))
            return scripts->GetName(entry.first);
    }
    return vyk::String();
}
