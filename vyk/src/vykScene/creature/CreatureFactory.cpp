#include "vykScene/creature/CreatureFactory.h"

#include "vykAnim/reel/AnimReel.h"
#include "vykAnim/system/Animation.h"
#include "vykRender/model/Model.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/runtime/Package.h"
#include "vykSys/containers/Map.h"
#include "vykSys/log/DebugLog.h"

#include <cstring>

namespace {

constexpr const char* kCreaturesPackage = "creatures";

// The one registry of creature classes by name; it holds no references.
vyk::Map<vyk::String, CreatureFactory*>& Registry()
{
    static vyk::Map<vyk::String, CreatureFactory*> registry;
    return registry;
}

bool HasSlash(const vyk::String& name)
{
    return std::strchr(name.CText(), '/') != nullptr;
}

} // namespace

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
    Registry()[className] = this;
    for (const vyk::RefCountPtr<vyk::RefCount>& resource : resources)
        m_heldResources.Add(resource);
}

CreatureFactory::~CreatureFactory()
{
    m_etp.reset();
    m_tuneData.reset();
    Registry().EraseIfValue(m_className, this);
    // Holders left at shutdown: each step down to 0 only marks the factory unreferenced.
    while (GetRefCount() > 0)
        ReleaseRef();
}

Creature* CreatureFactory::CreateCreature(const vyk::Vec3& position, const vyk::Vec3& rotation, const vyk::Vec3& scale,
                                          const vyk::String& name, void* initData, const vyk::String& scriptName,
                                          RegionDBase* region, vyk::Model* modelOverride,
                                          vyk::AnimationSource* animationOverride)
{
    if (m_behaviorMissing) {
        DebugPrint("CreatureFactory::CreateCreature: failed to create creature '%s' of class '%s' with missing "
                   "behavior.",
                   name.CText(), m_className.CText());
        return nullptr;
    }
    // A script named by the caller is used as given; the class's own is looked for in the packages.
    vyk::String script = scriptName;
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
    CreatureCreateInfo info;
    info.position = &position;
    info.rotation = &rotation;
    info.scale = &scale;
    info.model = modelOverride ? modelOverride : m_model.Get();
    info.animation = animationOverride ? animationOverride : m_animation.Get();
    info.topCreator = m_behaviorCreator;
    info.scriptName = &script;
    info.initData = initData;
    info.classData = m_tuneData.get();
    info.name = &name;
    info.creatureClass = this;
    info.region = region;
    return ::new (vyk::AllocKind::Creature) Creature(info);
}

void CreatureFactory::HoldResources(const ResourceList& resources)
{
    for (const vyk::RefCountPtr<vyk::RefCount>& resource : resources)
        HoldResource(resource);
}

void CreatureFactory::HoldResource(const vyk::RefCountPtr<vyk::RefCount>& resource)
{
    for (const vyk::RefCountPtr<vyk::RefCount>& held : m_heldResources) {
        if (held.Get() == resource.Get())
            return;
    }
    m_heldResources.Add(resource);
}

CreatureFactory* FindCreatureFactory(const vyk::String& className)
{
    return Registry().FindValue(className);
}

bool HasCreatureFactory(const vyk::String& className)
{
    return Registry().Contains(className);
}

void PurgeUnreferencedCreatureFactories()
{
    vyk::Array<CreatureFactory*> purged(vyk::AllocKind::CreatureFactories);
    for (;;) {
        purged.Clear();
        for (const auto& entry : Registry()) {
            if (entry.second->GetRefCount() == 0 && entry.second->IsUnreferenced())
                purged.Add(entry.second);
        }
        if (purged.IsEmpty())
            return;
        for (CreatureFactory* factory : purged)
            delete factory;
    }
}

void RemoveAllCreatureFactories()
{
    vyk::Array<CreatureFactory*> left(vyk::AllocKind::CreatureFactories);
    for (const auto& entry : Registry())
        left.Add(entry.second);
    // Factories without holders first: deleting them releases what they hold.
    bool deleted = true;
    while (deleted && !left.IsEmpty()) {
        deleted = false;
        for (int32_t i = 0; i < left.Count();) {
            if (left[i]->GetRefCount() != 0) {
                ++i;
                continue;
            }
            delete left[i];
            left.RemoveAt(i);
            deleted = true;
        }
    }
    for (CreatureFactory* factory : left)
        delete factory;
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
    if (!factory)
        return nullptr;
    const vyk::String name = instanceName.IsEmpty() ? vyk::String::FromText("birthed ") + className : instanceName;
    return factory->CreateCreature(position, rotation, scale, name, initData, vyk::String(), nullptr, nullptr,
                                   nullptr);
}

Creature* SpawnCreature(const vyk::String& className, void* initData)
{
    return SpawnCreatureScaled(className, vyk::Vec3(), vyk::Vec3(), vyk::Vec3{1.0f, 1.0f, 1.0f}, initData,
                               vyk::String());
}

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
    if (creatures && creatures->FindType(uint16_t(classKey)))
        return scripts->GetName(creaturesKey);
    for (const auto& entry : scripts->Packages()) {
        if (entry.second->FindType(uint16_t(classKey)))
            return scripts->GetName(entry.first);
    }
    return vyk::String();
}
