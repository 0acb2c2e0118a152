#include "vykRender/effect/ParticleEffect.h"

#include "vykRender/effect/ParticleDatabase.h"
#include "vykRender/effect/ParticleEffectImpl.h"
#include "vykRender/effect/ParticleManager.h"
#include "vykRender/effect/ParticleType.h"
#include "vykSys/math/Random.h"

namespace vyk {

namespace {

// The reference a playing delete-on-stop effect holds to itself goes into a deleter, which drops it at
// the start of the next update: the effect outlives the code that is running on it now.
void HandOverSelfReference(ParticleEffect* effect)
{
    EffectManager::Instance()->QueueDeleter(new ParticleEffect::DeleteOnStop(effect));
    effect->ReleaseRef();
}

} // namespace

ParticleEffect::ParticleEffect(ParticleType* type)
{
    if (ParticleManager* particles = ParticleManager::Instance())
        particles->AddEffect(this);
    BuildImpl(type);
}

ParticleEffect::~ParticleEffect()
{
    if (impl) {
        LeaveSlot();
        delete impl;
        impl = nullptr;
    }
    if (ParticleManager* particles = ParticleManager::Instance())
        particles->RemoveEffect(this);
}

void ParticleEffect::BuildImpl(ParticleType* type)
{
    if (!type)
        return;
    const int32_t slots = type->instances.Count();
    if (slots > 0) {
        instanceSlot = ParticleType::PickInstanceSlot(GlobalRandom.Next(), slots);
        if (!type->instances[instanceSlot])
            type->SetInstance(instanceSlot, this);
    }
    impl = type->effectAlg ? type->effectAlg->CreateImpl(this, type) : nullptr;
    if (impl)
        impl->Init();
    else if (slots > 0 && type->instances[instanceSlot] == this)
        type->SetInstance(instanceSlot, nullptr);
    SetSimOnDraw(type->simOnDraw);
}

void ParticleEffect::LeaveSlot()
{
    ParticleType* type = impl->type.Get();
    if (instanceSlot >= 0 && instanceSlot < type->instances.Count() && type->instances[instanceSlot] == this)
        type->SetInstance(instanceSlot, nullptr);
}

ParticleType* ParticleEffect::GetType()
{
    return impl ? impl->type.Get() : nullptr;
}

bool ParticleEffect::IsPlaying()
{
    return impl && impl->playing;
}

void ParticleEffect::Start()
{
    if (!impl || impl->playing)
        return;
    if (!simOnDraw)
        EffectManager::Instance()->Activate(this);
    if (deleteOnStop)
        AddRef();
    impl->Start();
}

void ParticleEffect::Stop()
{
    if (!IsPlaying())
        return;
    if (!simOnDraw)
        EffectManager::Instance()->Deactivate(this);
    impl->Stop();
    if (deleteOnStop)
        HandOverSelfReference(this);
}

void ParticleEffect::Reset()
{
    if (IsPlaying())
        Stop();
    if (impl)
        impl->Reset();
}

void ParticleEffect::QueueDraw(float dt)
{
    if (queued)
        return;
    EffectManager* manager = EffectManager::Instance();
    manager->Queue(this);
    if (!impl)
        return;
    if (!impl->playing) {
        // A stopped delete-on-stop effect that is still drawn goes at the start of the next update.
        if (deleteOnStop)
            manager->QueueDeleter(new DeleteOnStop(this));
        return;
    }
    if (ParticleEffect* master = impl->master.Get()) {
        if (!master->queued)
            master->QueueDraw(dt);
        return;
    }
    if (!manager->WithinBudget()) {
        manager->Defer(this, dt);
        return;
    }
    impl->Simulate(dt);
}

Matrix* ParticleEffect::GetTransform()
{
    return impl ? impl->GetTransform() : nullptr;
}

bool ParticleEffect::Draw()
{
    if (!impl || !impl->PrepareDraw())
        return false;
    if (simOnDraw)
        QueueDraw(EffectManager::Instance()->GetFrameTime());
    impl->Render();
    return true;
}

void ParticleEffect::SetEmitting(bool on)
{
    if (impl)
        impl->emitting = on;
}

bool ParticleEffect::IsEmitting() const
{
    return impl && impl->emitting;
}

void ParticleEffect::SetDeleteOnStop(bool on)
{
    SetSimOnDraw(false);
    if (on == deleteOnStop)
        return;
    deleteOnStop = on;
    // Started before: the reference Start takes for a delete-on-stop effect is taken or given up now, so
    // that Stop drops one that exists and nothing keeps an effect that no longer deletes itself.
    if (!IsPlaying())
        return;
    if (on)
        AddRef();
    else
        HandOverSelfReference(this);
}

void ParticleEffect::SetSimOnDraw(bool on)
{
    if (on == simOnDraw)
        return;
    simOnDraw = on;
    EffectManager* manager = EffectManager::Instance();
    if (on)
        manager->Deactivate(this);
    else if (IsPlaying())
        manager->Activate(this);
}

void ParticleEffect::SetTransform(const Matrix& m)
{
    if (impl)
        impl->SetTransform(m);
}

int32_t ParticleEffect::GetParticleCount() const
{
    return impl ? impl->liveCount : 0;
}

void ParticleEffect::Emit(ParticleType* ptype, const Vec3* position, const Vec3* velocity, float birth, float dt)
{
    if (impl)
        impl->Emit(ptype, position, velocity, birth, dt);
}

void ParticleEffect::DropImpl()
{
    if (!impl)
        return;
    EffectManager::Instance()->UnlinkAll(this);
    // Nothing would stop the effect once its implementation is gone, so a hold on itself goes now.
    const bool heldItself = deleteOnStop && impl->playing;
    LeaveSlot();
    delete impl;
    impl = nullptr;
    if (heldItself)
        HandOverSelfReference(this);
}

void ParticleEffect::RebuildImpl(ParticleType* type)
{
    DropImpl();
    BuildImpl(type);
}

} // namespace vyk
