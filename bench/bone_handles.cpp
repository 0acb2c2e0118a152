// One update of a bone spring handle (32 particles on joints of a 64-joint skeleton, 8 of them fixed, 40
// springs, 4 spheres) and one update of a bone orient handle tracking a moving point over 20 bones, as
// the animation update calls them back. Beside each runs a straightforward GLM loop that does the same
// arithmetic on the same data: the bone matrices and pivots the handle reads, the particles, springs and
// spheres, the placed bone matrices, and the 20 orientation targets. The setup checks that the engine
// and the loop reach the same particles and the same orientation.

#include "bench/GlmMatrix.h"
#include "vykAnim/lookup/AnimPriority.h"
#include "vykAnim/lookup/AnimTables.h"
#include "vykAnim/reel/AnimReel.h"
#include "vykAnim/reelfile/AnimReelChunk.h"
#include "vykAnim/runtime/AnimInst.h"
#include "vykAnim/runtime/AnimStateMachine.h"
#include "vykAnim/system/Animation.h"
#include "vykAnim/system/AnimationSystem.h"
#include "vykScene/bone/BoneOrientHandle.h"
#include "vykScene/bone/BoneSpringHandle.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/text/Symbol.h"
#include "vykSys/text/SymbolManager.h"

#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Times two animation handles against hand-written GLM loops that start from the same data. A
// single Scene, built on first use, holds the skeleton, the still clip and the spring set-up; each
// benchmark takes its own AnimInst from it and makes a handle on that. LoopSprings copies its
// starting state out of a newly made spring handle, while LoopOrient repeats the first update that
// MakeOrient gives its handle. Check steps both pairs through 60 frames and aborts if they part,
// so constants and update order must stay the same on both sides.
constexpr int kJoints = 64;
constexpr int kParticles = 32;
constexpr int kFixed = 8;
constexpr int kSprings = 40;
constexpr int kSpheres = 4;
constexpr int kOrientBones = 20;
// The particles' joints start here; the first kFixed of them are fixed.
constexpr int kFirstParticle = 20;
// Both sides advance by this fixed step, so 60 updates make one second whatever the real speed of
// the run.
constexpr float kStep = 1.0f / 60.0f;
// Negative: a stretched spring pulls its ends together.
constexpr float kStiffness = -20.0f;
constexpr float kDamping = 0.5f;
constexpr float kTurnRate = 1.0f;

class TablesAnimation : public vyk::Animation {
public:
    // The tables are a member handed out by address, so they live exactly as long as the animation
    // does.
    const vyk::AnimTables* GetTables() const override { return &data; }
    vyk::AnimTables data;
};

// A still reel: the root's translation, 0.
vyk::RefCountPtr<vyk::AnimReel> StillReel()
{
    vyk::RefCountPtr<vyk::AnimReelChunk> chunk(new (vyk::AllocKind::Misc) vyk::AnimReelChunk);
    chunk->nFrames = 2;
    vyk::AnimChannelChunk record;
    record.sampleCount = 2;
    record.data = vyk::Array<uint8_t>(8, 0, vyk::AllocKind::AnimReel);
    chunk->channels.Add(std::move(record));
    chunk->associations.Add({0, 1, 0, 0});
    return vyk::RefCountPtr<vyk::AnimReel>(new vyk::AnimReel(*chunk, vyk::Symbol::FromText("still"), nullptr));
}

// The joints of the ids at the priority, every other joint below the still pose.
vyk::AnimPriority* Winning(int first, int count)
{
    // Joints not named by SetBones keep the base value of -100, while the named ones get 10.
    auto* table = new (vyk::AllocKind::AnimationInst) vyk::AnimPriority{0, -100, 0, nullptr};
    std::vector<int32_t> ids;
    for (int i = first; i < first + count; ++i)
        ids.push_back(i);
    table->SetBones(10, ids.data(), int32_t(ids.size()));
    return table;
}

glm::vec3 GlmVec(const vyk::Vec3& v)
{
    return {v.x, v.y, v.z};
}

// The point the orient handle tracks at a frame: round a circle above the eye.
glm::vec3 TargetAt(int frame)
{
    // The remainder keeps the angle under 50 radians however many iterations run, so float steps
    // of 0.05 stay accurate. Frame 0 gives (2, 0, 0.5).
    const float a = 0.05f * float(frame % 1000);
    return {2.0f * std::cos(a), 2.0f * std::sin(a), 0.5f};
}

// The spring set-up and the skeleton, one instance for each handle, posed once: the engine's handles
// read the bone matrices of the current game time from the instance's cache, the loop from its copy.
struct Scene {
    Scene()
    {
        // The symbol manager has to come first, because StillReel makes a symbol from text.
        vyk::SymbolManager::Create();
        vyk::AnimationSystem::Create(nullptr);
        still = StillReel();
        for (int i = 0; i < kJoints; ++i) {
            vyk::BoneData joint;
            joint.boneIdx = i;
            joint.currentMatrixIndex = i;
            // Integer division makes a binary tree: joints 1 and 2 hang from 0, and joint 20 from
            // (20 - 1) / 2 = 9. A parent's index is below its child's, and only the root has -1.
            joint.parentMatrixIndex = i == 0 ? -1 : (i - 1) / 2;
            // The three remainders repeat together only after 60 joints, so the 32 particle joints
            // all have different pivots.
            joint.Pivot_Vec.Set(0.02f * float(i % 3), 0.1f * float(i % 5 + 1), 0.03f * float(i % 4));
            records.Add(joint);
        }
        skeleton.reset(new vyk::Skeleton(&records));
        clip.in = 0.0f;
        clip.out = 1.0f / 30.0f;
        // At speed 0 the clip stays where it starts, which lets the loop copy the bone matrices
        // once and never refresh them.
        clip.speed = 0.0f;
        clip.reel = still.Get();
        animation = vyk::RefCountPtr<TablesAnimation>(new TablesAnimation);
        for (int i = 0; i < kParticles; ++i)
            particles.push_back({i < kFixed ? 1 : 0, 1.0f + 0.1f * float(i % 3), kFirstParticle + i});
        for (int i = 0; i < kSprings; ++i) {
            // The first 31 springs chain each particle to the next. The other 9 join particles two
            // apart: i = 31 gives 0 and 2, i = 39 gives 24 and 26, so no index passes kParticles -
            // 1.
            const int a = i < kParticles - 1 ? i : (i - (kParticles - 1)) * 3;
            const int b = i < kParticles - 1 ? i + 1 : a + 2;
            springs.push_back({kFirstParticle + a, kFirstParticle + b, kDamping, kStiffness});
        }
        for (int i = 0; i < kSpheres; ++i)
            spheres.push_back({kFirstParticle + 2 * i, 0.05f, 0.1f, 0.0f, 0.3f, 2.0f});
    }

    // The instance is given raw pointers to the scene's animation, skeleton and clip, so the scene
    // must outlive it.
    std::unique_ptr<vyk::AnimInst> Instance()
    {
        std::unique_ptr<vyk::AnimInst> made(new vyk::AnimInst(animation.Get(), skeleton.get()));
        made->GetMachine(0)->StartClip(&clip, nullptr, nullptr);
        return made;
    }
    // The result points into the scene's vectors; adding to them afterwards could leave those
    // pointers dangling.
    BoneSpringSetup Setup() const
    {
        return {kParticles, particles.data(), kSprings, springs.data(), kSpheres, spheres.data()};
    }

    vyk::RefCountPtr<vyk::AnimReel> still;
    // Declared before the skeleton, which is built on its address, so that it is destroyed after
    // the skeleton.
    vyk::Array<vyk::BoneData> records{vyk::AllocKind::Model};
    std::unique_ptr<vyk::Skeleton> skeleton;
    vyk::AnimClip clip{};
    vyk::RefCountPtr<TablesAnimation> animation;
    std::vector<BoneSpringParticleRecord> particles;
    std::vector<BoneSpringSpringRecord> springs;
    std::vector<BoneSpringSphereRecord> spheres;
};

Scene& TheScene()
{
    // A function's static is built once, on the first call, so the engine's managers are created
    // once however many benchmarks run.
    static Scene scene;
    return scene;
}

// The loop's spring system, made from what the engine's handle holds when it is made.
struct LoopSprings {
    struct Particle {
        glm::vec3 position;
        glm::vec3 velocity;
        glm::vec3 force;
        float inverseMass;
        float mass;
        bool fixed;
        int bone;
    };
    struct Spring {
        int a, b;
        float rest, stiffness, damping;
    };
    struct Sphere {
        int bone;
        glm::vec3 offset;
        glm::vec3 centre;
        float radiusSquared, strength;
    };

    // Takes the handle's current state, so it must run before the handle's first update if the two
    // are to start level.
    LoopSprings(const BoneSpringHandle& handle, vyk::AnimInst& instance)
    {
        for (int i = 0; i < kJoints; ++i) {
            vyk::Matrix m;
            // Bone and matrix index are both i, just as the scene's joint records set them.
            instance.GetBoneMatrix(vyk::MakeBoneKey(uint32_t(i), uint32_t(i)), &m);
            bones[i] = ToGlm(m);
            placed[i] = bones[i];
            vyk::Vec3 pivot;
            instance.GetBonePivot(vyk::MakeBoneKey(uint32_t(i), uint32_t(i)), &pivot);
            pivots[i] = GlmVec(pivot);
        }
        for (const auto& p : handle.Particles())
            particles.push_back({GlmVec(p.position), GlmVec(p.velocity), GlmVec(p.force), p.inverseMass, p.mass,
                                 p.fixed != 0, int(vyk::BoneKeyIndex(p.jointKey))});
        // The set-up names a spring's ends by joint, but the handle's a and b are used here as
        // positions in the particle list.
        for (const auto& s : handle.Springs())
            springs.push_back({s.a, s.b, s.restLength, s.stiffness, s.damping});
        for (const auto& s : handle.Spheres())
            spheres.push_back({int(vyk::BoneKeyIndex(s.jointKey)), GlmVec(s.offset), glm::vec3(0.0f), s.radiusSquared,
                               s.strength});
    }

    // Spring forces are summed for all particles before any moves, so the result doesn't depend on
    // the order of the springs' ends in the list. Particles then move one by one, reading only the
    // sphere centres and their own state.
    void Update(float dt)
    {
        const float invDt = 1.0f / dt;
        for (const Spring& s : springs) {
            Particle& a = particles[size_t(s.a)];
            Particle& b = particles[size_t(s.b)];
            const glm::vec3 d = b.position - a.position;
            const float length = glm::length(d);
            // Coinciding ends give no direction to pull along, and dividing by the length would
            // spread NaN through the particles.
            if (!(length > 0.0f))
                continue;
            const glm::vec3 n = d / length;
            // The direction n runs from a to b, so a positive f draws them together. Stretched by
            // 0.1 at rest, f = 0 - (-20 * 0.1) = 2; ends parting at speed 1 add 0.5 more.
            const float f = s.damping * glm::dot(b.velocity - a.velocity, n) - s.stiffness * (length - s.rest);
            a.force += f * n;
            b.force -= f * n;
        }
        // Centres come from the copied pose in bones, not from placed, so moved particles don't
        // carry the spheres along.
        for (Sphere& s : spheres)
            s.centre = glm::vec3(bones[s.bone] * glm::vec4(s.offset, 1.0f));
        for (Particle& p : particles) {
            if (p.fixed) {
                const glm::vec3 now = glm::vec3(bones[p.bone] * glm::vec4(pivots[p.bone], 1.0f));
                // A fixed particle follows its joint, and its velocity is worked out from that
                // move so that spring damping sees it on the next update. The position must be
                // replaced after this line, not before.
                p.velocity = (now - p.position) * invDt;
                p.position = now;
                // Springs push on fixed particles too; that force is dropped here or it would pile
                // up from frame to frame.
                p.force = glm::vec3(0.0f);
                continue;
            }
            for (const Sphere& s : spheres) {
                const glm::vec3 d = p.position - s.centre;
                const float squared = glm::dot(d, d);
                if (squared < s.radiusSquared && squared > 0.0f)
                    p.force += d * ((s.radiusSquared - squared) * s.strength / std::sqrt(squared));
            }
            p.force += gravity * p.mass;
            // Velocity is updated first and the new value moves the particle. Swapping these two
            // lines would change the integration and break the match with the engine.
            p.velocity += p.force * (dt * p.inverseMass);
            p.position += p.velocity * dt;
            p.force = glm::vec3(0.0f);
            glm::mat4& m = placed[p.bone];
            // Picks the translation that carries the pivot exactly onto the particle: rotation *
            // pivot + translation = position. The rotation part is left as it was, so repeated
            // updates don't build up error in it.
            m[3] = glm::vec4(p.position - glm::mat3(m) * pivots[p.bone], 1.0f);
        }
    }

    glm::vec3 gravity{0.0f, 0.0f, -9.8f};
    glm::mat4 bones[kJoints];
    glm::mat4 placed[kJoints];
    glm::vec3 pivots[kJoints];
    std::vector<Particle> particles;
    std::vector<Spring> springs;
    std::vector<Sphere> spheres;
};

// The loop's orient handle: the same turn toward the tracked point, written into 20 targets.
struct LoopOrient {
    // The quaternion of the engine's heading-and-pitch matrix of the direction: pitch about y, then
    // heading about z, for row vectors.
    static glm::quat HeadingPitch(const glm::vec3& direction)
    {
        // Needs a direction with some x or y part, since a vertical one has no heading to
        // normalise. The tracked circle keeps that part 2 long.
        const glm::vec3 flat = glm::normalize(glm::vec3(direction.x, direction.y, 0.0f));
        // Rounding can take a unit vector's x just past 1, where acos gives NaN; acos also loses
        // the sign, which y restores.
        float heading = std::acos(std::clamp(flat.x, -1.0f, 1.0f));
        if (flat.y < 0.0f)
            heading = -heading;
        // Undoing the heading brings the direction into the xz plane, where x alone gives the
        // pitch. For (0, 2, 0.5) the heading is pi / 2, the levelled vector points along (2, 0,
        // 0.5) and the pitch is -0.245.
        const float c = std::cos(-heading), s = std::sin(-heading);
        const glm::vec3 level =
            glm::normalize(glm::vec3(direction.x * c - direction.y * s, direction.x * s + direction.y * c, direction.z));
        float pitch = std::acos(std::clamp(level.x, -1.0f, 1.0f));
        if (level.z > 0.0f)
            pitch = -pitch;
        // Row vectors turn by pitch first: for column vectors that is the heading's turn times the pitch's.
        return glm::angleAxis(heading, glm::vec3(0, 0, 1)) * glm::angleAxis(pitch, glm::vec3(0, 1, 0));
    }

    void Update(const glm::vec3& target, float dt)
    {
        glm::quat desired = glm::normalize(HeadingPitch(target - eye));
        float d = glm::dot(orientation, desired);
        // A quaternion and its negative are the same rotation; flipping to a positive dot makes
        // the blend take the shorter way.
        if (d < 0.0f) {
            desired = -desired;
            d = -d;
        }
        const float step = std::fabs(dt * kTurnRate);
        // Near-equal orientations count as angle 0, which also covers a dot rounded above 1. The
        // angle between quaternions is half the turn between orientations, so a step of 1/60 turns
        // by 1/30 radian.
        const float angle = 1.0f - d <= 0.00001f ? 0.0f : std::acos(d);
        // The test for 0 matters when the step is 0 as well: without it, t would be 0 / 0.
        if (angle < step || angle == 0.0f) {
            orientation = desired;
        } else {
            const float t = step / angle;
            const float sine = std::sin(angle);
            // Spherical interpolation by the share t of the angle. With angle 0.1 and step 1/60, t
            // is 0.167 and the weights are about 0.834 and 0.167.
            orientation = glm::normalize(orientation * (std::sin(angle * (1.0f - t)) / sine) +
                                         desired * (std::sin(angle * t) / sine));
        }
        for (glm::quat& slot : targets)
            slot = orientation;
        weight = 1.0f;
    }

    glm::vec3 eye{0.0f};
    // GLM's constructor takes w first, so this is the identity.
    glm::quat orientation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::quat targets[kOrientBones];
    float weight = 0.0f;
};

std::unique_ptr<BoneSpringHandle> MakeSprings(vyk::AnimInst& instance)
{
    auto handle = std::make_unique<BoneSpringHandle>(1, &instance, Winning(kFirstParticle, kParticles),
                                                     TheScene().Setup());
    // Must equal LoopSprings::gravity, or the particles drift apart and Check aborts.
    handle->gravity = vyk::Vec3{0.0f, 0.0f, -9.8f};
    return handle;
}

std::unique_ptr<BoneOrientHandle> MakeOrient(vyk::AnimInst& instance)
{
    auto handle = std::make_unique<BoneOrientHandle>(nullptr, 0, 1, &instance, Winning(1, kOrientBones));
    handle->SetAngleLimit(kTurnRate);
    handle->TrackPosition(vyk::Vec3{1.0f, 0.0f, 0.0f});
    float dt = kStep;
    // This first update faces along x; a LoopOrient compared with the handle needs the same one
    // before its frames begin.
    handle->Update(&dt, nullptr);
    return handle;
}

// The engine's and the loop's particles and orientations agree after a second of updates, or the
// benchmark stops.
void Check()
{
    Scene& scene = TheScene();
    auto instance = scene.Instance();
    auto springs = MakeSprings(*instance);
    LoopSprings loop(*springs, *instance);
    auto orientInstance = scene.Instance();
    auto orient = MakeOrient(*orientInstance);
    LoopOrient loopOrient;
    loopOrient.Update(glm::vec3(1.0f, 0.0f, 0.0f), kStep);
    float worst = 0.0f;
    for (int frame = 0; frame < 60; ++frame) {
        float dt = kStep;
        springs->Update(&dt, nullptr);
        loop.Update(kStep);
        const glm::vec3 target = TargetAt(frame);
        orient->TrackPosition(vyk::Vec3{target.x, target.y, target.z});
        // Update takes the step by pointer and could change it, so it is set again before each
        // call.
        dt = kStep;
        orient->Update(&dt, nullptr);
        loopOrient.Update(target, kStep);
    }
    for (size_t i = 0; i < loop.particles.size(); ++i)
        worst = std::max(worst, glm::length(loop.particles[i].position - GlmVec(springs->Particles()[int32_t(i)].position)));
    const vyk::Quat& q = orient->GetOrientation();
    // The absolute value accepts either sign of the same rotation. Components are matched by name,
    // so the two types' storage order doesn't matter.
    const float dot = std::fabs(q.x * loopOrient.orientation.x + q.y * loopOrient.orientation.y +
                                q.z * loopOrient.orientation.z + q.w * loopOrient.orientation.w);
    if (worst > 1e-3f || dot < 0.9999f) {
        std::fprintf(stderr, "bone_handles: the engine and the loop differ: particles by %g, orientations' dot %g\n",
                     double(worst), double(dot));
        std::abort();
    }
}

void EngineSpring(benchmark::State& state)
{
    // Runs outside the timed loop, and again whenever the library calls this function to settle
    // its iteration count.
    Check();
    auto instance = TheScene().Instance();
    auto handle = MakeSprings(*instance);
    for (auto _ : state) {
        float dt = kStep;
        handle->Update(&dt, nullptr);
        // Makes the compiler treat memory as read and written here, so the update's stores can't
        // be dropped or merged across iterations.
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(handle->Particles()[kParticles - 1].position);
    // Counts particles rather than updates, so the engine's and the loop's rates compare directly.
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
}

void LoopSpring(benchmark::State& state)
{
    auto instance = TheScene().Instance();
    // Only supplies the starting state for the loop and is never updated.
    auto handle = MakeSprings(*instance);
    LoopSprings loop(*handle, *instance);
    for (auto _ : state) {
        loop.Update(kStep);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(loop.particles.back().position);
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
}

void EngineOrient(benchmark::State& state)
{
    auto instance = TheScene().Instance();
    auto handle = MakeOrient(*instance);
    int frame = 0;
    for (auto _ : state) {
        // The point moves 0.05 radian round the circle each frame, more than the 1/30 the limit
        // allows, so the handle keeps having to turn.
        const glm::vec3 target = TargetAt(frame++);
        handle->TrackPosition(vyk::Vec3{target.x, target.y, target.z});
        float dt = kStep;
        handle->Update(&dt, nullptr);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(handle->GetOrientation());
    state.SetItemsProcessed(int64_t(state.iterations()) * kOrientBones);
}

void LoopOrientUpdate(benchmark::State& state)
{
    LoopOrient loop;
    // Matches the update MakeOrient does before its handle is timed.
    loop.Update(glm::vec3(1.0f, 0.0f, 0.0f), kStep);
    int frame = 0;
    for (auto _ : state) {
        loop.Update(TargetAt(frame++), kStep);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(loop.targets[kOrientBones - 1]);
    state.SetItemsProcessed(int64_t(state.iterations()) * kOrientBones);
}

} // namespace

// Benchmarks run in the order they are registered, so in a full run the check in EngineSpring
// comes before the other timings.
BENCHMARK(EngineSpring);
BENCHMARK(LoopSpring);
BENCHMARK(EngineOrient);
BENCHMARK(LoopOrientUpdate);
