/*
 * Turns entities into components and looks up the texts and sounds they use. LoadRegion returns a
 * region's creatures as a list, FetchRawComponent takes them out of it by name, BuildComponent
 * gives an entity its behaviour, and MakeComponent reports a cast that failed. A failure prints a
 * message and returns null, an empty list or a default instead of stopping, so callers must check
 * the result. The text functions go through GetString, so a missing key still yields a Text.
 */
#include "game/ui/component/UI.h"

#include "game/ui/component/FormatCheck.h"
#include "game/ui/component/Text.h"
#include "vykFile/tables/StringTable.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/creature/CommonSpaceManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/region/RegionManager.h"
#include "vykSound/core/Sound.h"
#include "vykSound/core/SoundManager.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/text/Symbol.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr const char* kCannotCreateEntity = "ui: cannot create entity of type '%s'; the code will probably crash\n";
// A formatted text is never longer than this, whatever the caller's buffer size says.
constexpr int32_t kMaxFormattedLength = 4096;

// For messages: a null table gives an empty name, so the %s argument is never a null pointer.
const char* TableName(const vyk::StringTable* table)
{
    return table ? table->Name().CText() : "";
}

// The creator of the behaviour that the entity's class names; null when the class names none.
vyk::BehaviorCreator ComponentCreatorOf(const Creature& entity)
{
    const CreatureFactory* factory = entity.GetClass();
    const vyk::BehaviorManager* behaviors = vyk::BehaviorManager::Instance();
    if (!factory || !behaviors)
        return nullptr;
    const vyk::String behavior = behaviors->GetCreatureBehaviorName(factory->GetClassName());
    // A class without a named behaviour skips the lookup, and BuildComponent treats the null like
    // a failed build.
    return behavior.IsEmpty() ? nullptr : behaviors->FindName(behavior.CText());
}

} // namespace

Component* UI::BuildComponent(const RawComponent& raw, const Component::InitArgs* args)
{
    return BuildComponent(raw.entity, args);
}

Component* UI::BuildComponent(Creature* entity, const Component::InitArgs* args)
{
    if (!entity) {
        DebugPrint(kCannotCreateEntity, "");
        return nullptr;
    }
    const vyk::BehaviorCreator creator = ComponentCreatorOf(*entity);
    vyk::Behavior* made = creator ? creator() : nullptr;
    // The cast also gives null when nothing was made, so one test covers a missing creator and a
    // behaviour that is not a Component.
    auto* component = dynamic_cast<Component*>(made);
    if (!component) {
        // Nothing has taken the wrong behaviour yet, so it is deleted here; deleting null does
        // nothing.
        delete made;
        const CreatureFactory* factory = entity->GetClass();
        DebugPrint(kCannotCreateEntity, factory ? factory->GetClassName().CText() : entity->Name().CText());
        return nullptr;
    }
    // Init comes after these three calls because overrides use the entity: TextureAnimComponent's
    // Init reads its render state.
    entity->SetTopBehavior(component);
    component->SetCreature(entity);
    component->SetKind(creator);
    // Both branches lvalues: a temporary would slice the caller's record down to the base.
    const Component::InitArgs plain;
    component->Init(args ? *args : plain);
    return component;
}

Creature* UI::CreateEntity(const char* typeName)
{
    // A null or empty type name skips the spawn and ends in the same message as a spawn that
    // failed.
    Creature* entity = typeName && *typeName ? SpawnCreature(vyk::String::FromText(typeName), nullptr) : nullptr;
    if (!entity)
        DebugPrint(kCannotCreateEntity, typeName ? typeName : "");
    return entity;
}

RawComponentList UI::LoadRegion(const char* regionName)
{
    RawComponentList list(vyk::AllocKind::Ui);
    vyk::RegionManager* regions = vyk::RegionManager::Instance();
    const CommonSpaceManager* spaces = CommonSpaceManager::Instance();
    RegionDBase* region = nullptr;
    if (regions && regionName && *regionName)
        region = regions->LoadRegion(vyk::String::FromText(regionName), spaces ? spaces->UISpace() : nullptr, false);
    vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
    // Without the tick there is no way to list the creatures, so that counts as a failed load too.
    if (!region || !tick) {
        DebugPrint("ui: cannot load ui region '%s'\n", regionName ? regionName : "");
        return list;
    }
    // The tick lists creatures in the order they were made, which is the region's order.
    vyk::Array<Creature*> creatures(vyk::AllocKind::Ui);
    // The tick knows creatures of other regions as well, so the loop below keeps those whose home
    // is the loaded region.
    tick->GetAllCreatures(creatures);
    for (Creature* creature : creatures) {
        if (creature->HomeRegion() == region)
            list.Add(RawComponent{creature->Name(), creature});
    }
    return list;
}

vyk::String UI::GetString(const vyk::StringTable* table, const char* key, const vyk::String& defaultValue)
{
    vyk::String text;
    // The key is tested before a symbol is made from it; a null table or key takes the same path
    // as a missing key.
    if (table && key && table->Lookup(vyk::Symbol::FromText(key), text))
        return text;
    DebugPrint("ui: cannot get string by keyword '%s' from the existing string table resource '%s'; defaulting its "
               "value",
               key ? key : "", TableName(table));
    return defaultValue;
}

vyk::RefCountPtr<Text> UI::GetText(const vyk::StringTable* table, const char* key)
{
    return vyk::RefCountPtr<Text>(new Text(GetString(table, key)));
}

vyk::RefCountPtr<Text> UI::GetFormattedText(const vyk::StringTable* table, const char* key, int32_t bufferSize,
                                            const char* argumentKinds, ...)
{
    const vyk::String format = GetString(table, key);
    const char* kinds = argumentKinds ? argumentKinds : "";
    // The check must come before vsnprintf, where a conversion that does not fit its argument is
    // undefined behaviour. Null kinds count as no arguments.
    if (!FormatMatchesArguments(format.CText(), kinds)) {
        DebugPrint("ui: the text of keyword '%s' in the string table resource '%s' does not match its arguments "
                   "'%s'; it is shown unformatted\n",
                   key ? key : "", TableName(table), kinds);
        return vyk::RefCountPtr<Text>(new Text(format));
    }
    // The size includes the terminator, hence the + 1. A bufferSize of 10 keeps 9 characters, 0 or
    // less becomes 1 and gives an empty text, and 10000 becomes 4097.
    const int32_t size = std::clamp(bufferSize, 1, kMaxFormattedLength + 1);
    char* buffer = static_cast<char*>(vyk::Alloc(size_t(size), vyk::AllocKind::Ui));
    va_list args;
    va_start(args, argumentKinds);
    const int written = std::vsnprintf(buffer, size_t(size), format.CText(), args);
    va_end(args);
    // A negative result is a formatting error, after which the buffer's contents can't be relied
    // on. A text that is too long is not an error: vsnprintf cuts and terminates it.
    if (written < 0)
        buffer[0] = '\0';
    vyk::RefCountPtr<Text> text(new Text(vyk::String::FromText(buffer)));
    vyk::Free(buffer);
    return text;
}

vyk::RefCountPtr<vyk::Sound> UI::GetSound(const char* name)
{
    vyk::RefCountPtr<vyk::Sound> sound;
    if (vyk::SoundManager* sounds = vyk::SoundManager::Instance(); sounds && name && *name)
        sound = sounds->GetSound(vyk::Symbol::FromText(name));
    // Reached with null when there is no manager, no name or no such sound, so all three print the
    // message.
    if (!sound)
        DebugPrint("ui: cannot get sound resource '%s'; the code will probably crash\n", name ? name : "");
    return sound;
}

Creature* FetchRawComponent(RawComponentList& list, const char* name)
{
    // A null name never enters the loop and falls through to the message.
    for (int32_t i = 0; name && i < list.Count(); ++i) {
        if (list[i].name == name) {
            // The entity is read before RemoveAt, which takes its entry away. Of two entries with
            // one name, the first call returns the earlier and the next call the other; a further
            // call fails.
            Creature* entity = list[i].entity;
            list.RemoveAt(i);
            return entity;
        }
    }
    DebugPrint("FetchRawComponent: cannot fetch component '%s'; the code will probably crash\n", name ? name : "");
    return nullptr;
}

void MakeComponent(const char* expectedClass, const Creature* raw, const void* castResult)
{
    if (castResult)
        return;
    DebugPrint("MakeComponent: the raw component '%s' is not of the expected type '%s'; the code will probably "
               "crash\n",
               raw ? raw->Name().CText() : "", expectedClass ? expectedClass : "");
}

void PlaySound2D(vyk::RefCountPtr<vyk::Sound>& sound)
{
    if (sound)
        sound->PlayWithVolume(1.0f);
    // The caller's pointer is null afterwards, so playing again needs a new reference or
    // PlaySound2DKept. A null sound passes through quietly.
    sound.Release();
}

void PlaySound2DKept(const vyk::RefCountPtr<vyk::Sound>& sound)
{
    // PlaySound2D releases the pointer it is given, so it gets this second reference and the
    // caller's count ends where it began.
    vyk::RefCountPtr<vyk::Sound> played = sound;
    PlaySound2D(played);
}
