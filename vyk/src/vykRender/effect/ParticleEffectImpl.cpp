/*
 * Runs the simulation and drawing of one playing effect. Simulate cuts the scaled time into steps;
 * in each one the effect-level work may call Emit, after which the older particles are advanced
 * and the dead ones unlinked. Emitted particles are built in the pool's blocks, advanced once at
 * birth and put at the head of a linked list that liveCount and freshCount keep track of. When
 * another effect already holds the shared simulation slot, this one keeps no particles, and Render
 * walks the master's list with this effect's own transform.
 */
#include "vykRender/effect/ParticleEffectImpl.h"

#include "vykRender/effect/EffectManager.h"
#include "vykRender/effect/Particle.h"
#include "vykRender/effect/ParticleEffect.h"
#include "vykRender/effect/ParticleType.h"
#include "vykSys/log/DebugLog.h"

namespace vyk {

namespace {

// The pool never grows by more than this many blocks at once.
constexpr int32_t kMaxPoolGrowth = 50;

// A limit of 20 particles gives 20 blocks, 400 gives 50, and 0 or less gives 0, so a negative
// limit never turns into a huge size_t.
size_t PoolGrowCount(const ParticleType& type)
{
    const int32_t count = type.maxParticles < kMaxPoolGrowth ? type.maxParticles : kMaxPoolGrowth;
    return count > 0 ? static_cast<size_t>(count) : 0;
}

} // namespace

void* ParticleEffectImpl::operator new(size_t size)
{
    return Alloc(size, AllocKind::EffectInst);
}

void ParticleEffectImpl::operator delete(void* block)
{
    Free(block);
}

// A type with shared slots is forced to be effect-relative, because several effects draw the same
// particles and each must add its own position. The pool's blocks take the type's particleSize, so
// the type has to be laid out before an effect is made from it.
ParticleEffectImpl::ParticleEffectImpl(ParticleEffect* effect, ParticleType* particleType)
    : owner(effect), type(particleType),
      effectRelative(particleType->effectRelative || particleType->effectRotRelative ||
                     particleType->instances.Count() > 0),
      effectRotRelative(particleType->effectRotRelative),
      pool(static_cast<size_t>(particleType->particleSize > 0 ? particleType->particleSize : 0), 0,
           PoolGrowCount(*particleType), 0)
{
    pool.SetName(particleType->GetName().CText());
    const int32_t slot = effect->instanceSlot;
    if (slot >= 0 && slot < particleType->instances.Count()) {
        // An empty slot, or one that holds this very effect, leaves master null, and the effect
        // then simulates for itself.
        ParticleEffect* simulating = particleType->instances[slot];
        if (simulating && simulating != effect)
            master = simulating;
    }
    RenewSpawns();
}

ParticleEffectImpl::~ParticleEffectImpl()
{
    if (playing) {
        playing = false;
        emissionCount = 0;
    }
    // Has to run in this body, while the pool still exists: the particles live in its blocks, and
    // members are destroyed afterwards.
    ClearParticles();
}

void ParticleEffectImpl::Start()
{
    eventQueue.Clear();
    playing = true;
    // The particles emitted at the start spawn as in a step of their own.
    RenewSpawns();
}

void ParticleEffectImpl::Stop()
{
    playing = false;
    emissionCount = 0;
}

bool ParticleEffectImpl::PrepareDraw()
{
    simulateParticles = true;
    return true;
}

// The particle was built in a pool block, so its destructor is called by hand before the block
// goes back. Unlinking it and correcting liveCount are left to the caller.
void ParticleEffectImpl::DestroyParticle(Particle* particle)
{
    particle->~Particle();
    pool.Free(particle);
}

void ParticleEffectImpl::ClearParticles()
{
    if (master)
        return;
    for (Particle* particle = particles; particle;) {
        // The next pointer is read first, since the particle is gone after DestroyParticle.
        // Binding again is needed because a sharing effect's Render may have bound the particle to
        // itself.
        Particle* next = particle->next;
        particle->Bind(this);
        DestroyParticle(particle);
        particle = next;
    }
    particles = nullptr;
    liveCount = 0;
    freshCount = 0;
}

void ParticleEffectImpl::Reset()
{
    effectTime = 0.0f;
    particleTime = 0.0f;
    ClearParticles();
    Init();
}

void ParticleEffectImpl::Simulate(float dt)
{
    const float speed = type->speed;
    // With a dt of 0.5 and a Speed of 2, total is 1.0 and maxStep 0.4, so the steps are 0.4, 0.4
    // and about 0.2. The last step takes whatever remains, which brings total to exactly 0.
    const float maxStep = kMaxStep * speed;
    float total = dt * speed;
    float step = total <= maxStep ? total : maxStep;
    // A Speed that is not above 0 would never use the time up: one step of 0 leaves the effect where it is.
    const bool frozen = !(maxStep > 0.0f);
    if (frozen)
        step = 0.0f;
    EffectManager* manager = EffectManager::Instance();
    for (;;) {
        if (manager)
            manager->AddParticleLoad(liveCount);
        // Counted anew for each step: particles from an earlier step, or emitted before this call,
        // must not be skipped by StepParticles.
        freshCount = 0;
        RenewSpawns();
        StepEffect(effectTime, step);
        // The particle clock moves only together with the particles, so it stands still while they
        // wait to be drawn.
        if (simulateParticles) {
            StepParticles(step);
            particleTime += step;
        }
        effectTime += step;
        EndStep(effectTime, step);
        total -= step;
        // Written so that a time that is not a number ends the loop too.
        if (frozen || !(total > 0.0f))
            break;
        step = total > maxStep ? maxStep : total;
    }
    // Cleared after the last step, so that every step of one call moves the particles. Until
    // PrepareDraw sets it again, MakeParticle makes none.
    if (type->simParticleOnDraw)
        simulateParticles = false;
}

void ParticleEffectImpl::StepParticles(float dt)
{
    // The particles emitted by this step's StepEffect lie at the head; Emit advanced them already.
    Particle** link = &particles;
    // The link is the pointer that leads to the current particle, so unlinking needs no previous
    // node. With a list of N2, N1, A, B and a freshCount of 2, the walk starts at A.
    for (int32_t k = 0; k < freshCount && *link; ++k)
        link = &(*link)->next;
    while (Particle* particle = *link) {
        particle->BindAndUpdate(this, particleTime, dt);
        // Particles it spawned went in at the head, in front of it.
        while (*link != particle)
            link = &(*link)->next;
        // After an unlink the link stays where it is, because it already leads to the following
        // particle.
        if (particle->dead) {
            *link = particle->next;
            DestroyParticle(particle);
            --liveCount;
        } else {
            link = &particle->next;
        }
    }
}

void ParticleEffectImpl::Emit(ParticleType* ptype, const Vec3* position, const Vec3* velocity, float birth, float dt)
{
    // The outermost call raises the depth to 1 and the sixteenth to 16, so a seventeenth nested
    // call is queued. Position and velocity are stored by value, as the caller's pointers may not
    // last until the queue is worked off.
    if (emitDepth >= kMaxEmitDepth) {
        waiting.Add({ptype, *position, *velocity, birth, dt});
        return;
    }
    ++emitDepth;
    MakeParticle(ptype, position, velocity, birth, dt);
    if (emitDepth == 1) {
        // Each waiting emission nests anew from here and may leave more waiting behind the others; the
        // step's spawns, which every one of them took, end the list.
        for (int32_t k = 0; k < waiting.Count(); ++k) {
            // Copied out, because MakeParticle can nest emissions that add to the waiting list
            // while this entry is in use.
            const WaitingEmission next = waiting[k];
            MakeParticle(next.ptype, &next.position, &next.velocity, next.birth, next.dt);
        }
        waiting.Clear();
    }
    --emitDepth;
}

bool ParticleEffectImpl::TakeSpawn()
{
    if (master || !simulateParticles || liveCount >= type->maxParticles || spawnsLeft <= 0)
        return false;
    --spawnsLeft;
    return true;
}

void ParticleEffectImpl::RenewSpawns()
{
    // A limit of 100 particles gives 200 spawns a step. Widening before the multiplication keeps a
    // very large limit from overflowing 32 bits.
    spawnsLeft = type->maxParticles > 0 ? int64_t{kSpawnsPerParticle} * type->maxParticles : 0;
}

void ParticleEffectImpl::MakeParticle(ParticleType* ptype, const Vec3* position, const Vec3* velocity, float birth,
                                      float dt)
{
    if (master || liveCount >= type->maxParticles || !simulateParticles)
        return;
    if (!ptype || !ptype->particleCtor)
        return;
    if (ptype->particleSize > type->particleSize) {
        // The spawned type was sized after this one was laid out (a spawn cycle read while its partner loaded).
        if (!reportedOversize)
            DebugPrint("ParticleEffectImpl::Emit: particles of effect '%s' (%d bytes) do not fit the pool of "
                       "effect '%s' (%d bytes)\n",
                       ptype->GetName().CText(), ptype->particleSize, type->GetName().CText(), type->particleSize);
        reportedOversize = true;
        return;
    }
    void* block = pool.Alloc(static_cast<size_t>(ptype->particleSize), MakeAllocTag(AllocKind::EffectInst));
    if (!block)
        return;
    Particle* particle = ptype->particleCtor(block, ptype, position, velocity);
    if (!particle) {
        pool.Free(block);
        return;
    }
    particle->Bind(this);
    particle->Birth(birth);
    // Counted before the first update, because that update may emit in turn, and those emissions
    // have to see this particle's place as taken.
    ++liveCount;
    particle->Update(particleTime, dt);
    if (particle->dead) {
        --liveCount;
        DestroyParticle(particle);
        return;
    }
    // Linked only once it has survived its first update, so a particle dead at birth needs no
    // unlinking. Those it spawned are in the list already and end up behind it, still among the
    // fresh ones at the head.
    particle->next = particles;
    particles = particle;
    ++freshCount;
}

void ParticleEffectImpl::Render()
{
    Particle* list = particles;
    if (master)
        list = master->impl ? master->impl->particles : nullptr;
    Vec3 offset;
    if (effectRotRelative) {
        for (Particle* particle = list; particle; particle = particle->next) {
            Vec3 placed;
            transform.Transform(&placed, particle->position);
            // The offset differs from particle to particle here, since a rotation shifts each by
            // another amount. One at x 1 that the transform puts at x 5 gets an offset of 4 on
            // that axis.
            offset.Subtract(placed, particle->position);
            particle->Bind(this);
            particle->Draw(offset);
        }
        return;
    }
    if (effectRelative)
        transform.GetTranslation(&offset);
    for (Particle* particle = list; particle; particle = particle->next) {
        particle->Bind(this);
        particle->Draw(offset);
    }
}

void ParticleEffectImpl::SetTransform(const Matrix& m)
{
    transform.kind = m.kind;
    int32_t rows = 0;
    if (m.kind == Matrix::kLinear)
        rows = 3;
    else if (m.kind == Matrix::kAffine)
        rows = 4;
    else if (m.kind == Matrix::kFull) {
        transform = m;
        return;
    }
    // A linear matrix fills three rows and leaves the old fourth one in place, an affine one fills
    // all four. For the remaining kinds rows is 0 and only the kind changes.
    for (int32_t r = 0; r < rows; ++r) {
        transform.m[r][0] = m.m[r][0];
        transform.m[r][1] = m.m[r][1];
        transform.m[r][2] = m.m[r][2];
    }
}

} // namespace vyk
