/*
 * Loads effect definitions and drives the playing effects frame by frame. GetEffect looks a name
 * up in the registry and, on a miss, copies the definition's chunk payload into a resource build;
 * Load passes a definition to the factory of its kind. Update runs the deleters, empties the last
 * frame's queue, then offers time to the deferred and the active effects. The three lists are
 * threaded through the effects themselves, so an effect has to be unlinked before its memory goes.
 * Shutdown comes before the manager's destruction.
 */
#include "vykRender/effect/EffectManager.h"

#include "vykFile/chunk/ChunkHeader.h"
#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/resource/ResourceBuild.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/resource/StreamManager.h"
#include "vykRender/effect/EffectFactory.h"
#include "vykRender/effect/EffectType.h"
#include "vykRender/effect/ParticleManager.h"
#include "vykRender/effect/RenderEffect.h"
#include "vykSys/containers/Array.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/debug/Options.h"
#include "vykSys/time/TimeDatabase.h"

#include <memory>

namespace vyk {

namespace {

constexpr const char* kChunkId = "effect";
constexpr size_t kOpStackChunk = 4096;
constexpr const char* kSystemName = "Effect System";

} // namespace

// Static, so it finds the manager through Instance(). The memory comes back only when RunDeleters
// pops the mark, so a deleter has to be queued before the next pass or its memory goes without its
// action having run.
void* EffectManager::Deleter::operator new(size_t size)
{
    EffectManager* manager = EffectManager::Instance();
    if (!manager)
        FatalError("EffectManager::Deleter: no effect manager to queue a deleter with\n");
    return manager->opStack.Alloc(size, MakeAllocTag(AllocKind::EffectInst));
}

EffectManager::EffectManager()
    : ResourceLoader(kChunkId), opStack(kOpStackChunk, kOpStackChunk, 0), timing(::Debug::TimeDatabase::kNoInstance)
{
    DebugFlags::Register(kDebugEffects, DebugFlags::CoreGroup(kDebugEffects));
    maxParticleLoad = Args::GetInt("MaxParticleLoad", 1000);
    opStack.SetName("EffectOpStack");
    // RunDeleters pops a mark before pushing a new one, so the first one has to exist from the
    // start.
    opStack.PushMark();
    debugSubsystem.Register(kSystemName);
    if (::Debug::TimeDatabase* times = ::Debug::TimeDatabase::Instance())
        timing = times->GetInstance(String::FromText(kSystemName), String());
}

EffectManager::~EffectManager()
{
    if (::Debug::TimeDatabase* times = ::Debug::TimeDatabase::Instance())
        times->ReleaseInstance(timing);
}

EffectType* EffectManager::GetEffect(const Symbol& name)
{
    ResourceBuild build(name, this);
    if (EffectType* registered = FindType(name))
        return registered;
    ResourceManager* resources = ResourceManager::Instance();
    StreamManager* streams = StreamManager::Instance();
    std::unique_ptr<MemResourceInput> file;
    const char* reason = nullptr;
    if (resources && streams)
        file.reset(streams->OpenFile(resources->ResolvePath(kResourceEffect, String::FromSymbol(name)), &reason));
    // Also reached when the resource or the stream manager does not exist, since file then stays
    // null.
    if (!file) {
        DebugPrint("Failed to load effect '%s'\n", name.CText());
        return nullptr;
    }
    ChunkHeader header;
    if (!file->ReadHeader(header) || !header.IdEquals(kChunkId) || !file->EnterChunkHeader(header)) {
        DebugPrint("Corrupted or invalid effect '%s'\n", name.CText());
        return nullptr;
    }
    // The cooked form is the chunk's payload as it stands.
    build.GetOutput(file->GetSymbolTable())->CopyFrom(*file);
    return static_cast<EffectType*>(build.LoadBuilt());
}

RefCount* EffectManager::Load(ResourceInput& input, const Symbol& name)
{
    const Symbol kind = input.ReadSymbolRef();
    EffectFactory* factory = factories.FindValue(kind).Get();
    // Written by tools and meaning nothing to readers.
    input.ReadInt16();
    // A registered name wins over the definition in the input: the rest of the chunk stays unread,
    // and an unknown kind does not matter.
    if (EffectType* registered = FindType(name))
        return registered;
    if (!factory) {
        DebugPrint("Unknown effect kind '%s' in effect '%s'\n", kind.CText(), name.CText());
        return nullptr;
    }
    return factory->LoadType(name, input);
}

RefCount* EffectManager::Find(const Symbol& name)
{
    return FindType(name);
}

void EffectManager::AddFactory(EffectFactory* factory)
{
    factories[factory->GetKind()] = factory;
}

// Stores the name in the type as well, because RemoveType finds the registry entry through it.
void EffectManager::AddType(const Symbol& name, EffectType* type)
{
    types[name] = type;
    type->name = name;
}

void EffectManager::RemoveType(EffectType* type)
{
    const Symbol name = type->name;
    type->name = Symbol();
    // Another type may have been registered under the name since; its entry stays, as only one
    // that still points to this type is erased.
    types.EraseIfValue(name, type);
}

EffectType* EffectManager::FindType(const Symbol& name) const
{
    return types.FindValue(name, nullptr);
}

void EffectManager::RunDeleters()
{
    // A deleter may queue another; it joins the end of the list and runs in this pass.
    while (!deleters.IsEmpty()) {
        // Taken off the list before it runs, so that the list is consistent if the destructor
        // queues another deleter.
        Deleter* deleter = deleters.Front();
        deleters.PopFront();
        deleter->~Deleter();
    }
    // Only now that every queued deleter has run may their shared memory be given back; the new
    // mark covers the deleters of the next pass.
    opStack.PopMark();
    opStack.PushMark();
}

void EffectManager::Update(float dt)
{
    RunDeleters();
    frameTime = dt;
    particleLoad = 0;
    // Clearing the flag lets Queue accept the effect again this frame. Each turn unlinks the head,
    // so the loop ends with an empty list.
    while (queuedHead) {
        RenderEffect* effect = queuedHead;
        effect->queued = false;
        UnlinkQueued(effect);
    }
    // The longest-deferred effects first, while the budget lasts.
    while (deferredTail && particleLoad < maxParticleLoad) {
        RenderEffect* effect = deferredTail;
        // Read before UnlinkDeferred, which resets the time to 0. The result includes this frame's
        // dt: 0.05 put off and a dt of 0.03 give 0.08, while 0.19 and 0.03 stop at 0.2.
        float t = effect->deferredTime;
        if (t < kMaxDeferredTime)
            t = t + dt < kMaxDeferredTime ? t + dt : kMaxDeferredTime;
        UnlinkDeferred(effect);
        if (effect->IsPlaying())
            effect->QueueDraw(t);
    }
    for (RenderEffect* effect = activeHead; effect;) {
        // Read ahead because UnlinkActive clears the effect's own links.
        RenderEffect* next = effect->activeNext;
        if (effect->IsPlaying())
            effect->QueueDraw(dt);
        else
            UnlinkActive(effect);
        effect = next;
    }
}

void EffectManager::Flush()
{
    // Stopping comes first, so that deleters queued by it still run in the pass below.
    if (ParticleManager* particles = ParticleManager::Instance())
        particles->StopAutoDeleteEffects();
    RunDeleters();
}

// New deferrals enter at the head and Update takes from the tail, so the oldest is served first.
// An effect already deferred keeps its place and only gains time: 0.15 plus 0.1 becomes 0.2. The
// cap applies to this growth, not to the dt of a first deferral.
void EffectManager::Defer(RenderEffect* effect, float dt)
{
    if (effect->deferred) {
        if (effect->deferredTime < kMaxDeferredTime) {
            const float t = effect->deferredTime + dt;
            effect->deferredTime = t < kMaxDeferredTime ? t : kMaxDeferredTime;
        }
        return;
    }
    effect->deferred = true;
    effect->deferredTime = dt;
    effect->deferredPrevious = nullptr;
    effect->deferredNext = deferredHead;
    if (deferredHead)
        deferredHead->deferredPrevious = effect;
    else
        deferredTail = effect;
    deferredHead = effect;
}

void EffectManager::Queue(RenderEffect* effect)
{
    if (effect->queued)
        return;
    effect->queued = true;
    effect->queuedPrevious = nullptr;
    effect->queuedNext = queuedHead;
    if (queuedHead)
        queuedHead->queuedPrevious = effect;
    queuedHead = effect;
}

void EffectManager::Activate(RenderEffect* effect)
{
    // The head has no previous link, so it needs its own test; any other linked effect has one.
    // Past this test activePrevious is known to be null and need not be set.
    if (effect == activeHead || effect->activePrevious)
        return;
    effect->activeNext = activeHead;
    if (activeHead)
        activeHead->activePrevious = effect;
    activeHead = effect;
}

namespace {

// Takes the effect out of one of the doubly linked lists threaded through render effects, moving the head
// (and the tail, for a list that keeps one) when the effect was there.
template <RenderEffect* RenderEffect::*kPrevious, RenderEffect* RenderEffect::*kNext>
void Unlink(RenderEffect* effect, RenderEffect*& head, RenderEffect** tail = nullptr)
{
    RenderEffect* previous = effect->*kPrevious;
    RenderEffect* next = effect->*kNext;
    // An effect that is in no list has null links and is neither head nor tail, so nothing but its
    // own links is written. UnlinkAll relies on this when it tries all three lists.
    if (previous)
        previous->*kNext = next;
    else if (head == effect)
        head = next;
    if (next)
        next->*kPrevious = previous;
    else if (tail && *tail == effect)
        *tail = previous;
    effect->*kPrevious = nullptr;
    effect->*kNext = nullptr;
}

} // namespace

void EffectManager::UnlinkQueued(RenderEffect* effect)
{
    Unlink<&RenderEffect::queuedPrevious, &RenderEffect::queuedNext>(effect, queuedHead);
}

void EffectManager::UnlinkActive(RenderEffect* effect)
{
    Unlink<&RenderEffect::activePrevious, &RenderEffect::activeNext>(effect, activeHead);
}

void EffectManager::UnlinkDeferred(RenderEffect* effect)
{
    Unlink<&RenderEffect::deferredPrevious, &RenderEffect::deferredNext>(effect, deferredHead, &deferredTail);
    effect->deferred = false;
    effect->deferredTime = 0.0f;
}

// The queued flag is cleared here because UnlinkQueued leaves it alone, whereas UnlinkDeferred
// resets its own state.
void EffectManager::UnlinkAll(RenderEffect* effect)
{
    effect->queued = false;
    UnlinkQueued(effect);
    UnlinkActive(effect);
    UnlinkDeferred(effect);
}

void EffectManager::RemoveRenderEffect(RenderEffect* effect)
{
    renderEffects.Erase(effect);
    UnlinkAll(effect);
}

void EffectManager::Shutdown()
{
    RunDeleters();
    factories.Clear();
    DebugTrace("EffectManager: there are %d effect types at exit.\n", types.Count());
    for (const auto& entry : types) {
        if (entry.second)
            DebugTrace("  effect type '%s'\n", entry.first.CText());
        else
            DebugTrace("  effect type NULL\n");
    }
    // A type that was loaded and never held has nobody to end it, and types that spawn themselves or each
    // other hold one another. Each type first lets go of the types it spawns; the last hold on a type
    // nobody else has is then the one taken here.
    Array<RefCountPtr<EffectType>> left(AllocKind::EffectType);
    // The holds are gathered in an array first, because a type that ends removes itself from the
    // registry, which must not change while it is being walked.
    for (const auto& entry : types) {
        if (entry.second)
            left.Add(RefCountPtr<EffectType>(entry.second));
    }
    // Two types that spawn each other and have no other holder have a count of 2 here, one from
    // the other type and one from the array. This loop brings both to 1, and the array's end
    // brings them to 0, while the manager still exists for RemoveType.
    for (const RefCountPtr<EffectType>& type : left)
        type->ReleaseSpawnedTypes();
}

void CreateEffectManager()
{
    EffectManager::Create();
}

// Shutdown runs while Instance() still answers, so types and deleters that end in it can reach the
// manager.
void DestroyEffectManager()
{
    if (EffectManager* manager = EffectManager::Instance())
        manager->Shutdown();
    EffectManager::Destroy();
}

} // namespace vyk
