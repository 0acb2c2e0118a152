// Posing 100 animation instances of a 64-joint skeleton, every joint's world matrix each frame, with two
// machines under a priority manager: machine 0 plays a walk of all 64 joints; machine 1 plays an arm reel
// that animates only joints 32 to 63 and wins them by priority, either as it is (the normal path) or
// half way through a 0.3 s blend into it from the walk's pose (the blending path). The three-reel path
// adds machine 2 on a head reel of joints 48 to 63 at a higher priority, half way through a blend into it
// from the pose its start caught, so that three reels make the instance's pose. Beside each runs a
// straightforward loop that evaluates the same reel channels of each joint's winning reel, blends the
// same way, and builds the same matrices with GLM, parents first; the setup checks that both give the
// same matrices.

#include "bench/GlmMatrix.h"
#include "vykAnim/lookup/AnimTables.h"
#include "vykAnim/reel/AnimReel.h"
#include "vykAnim/reelfile/AnimReelChunk.h"
#include "vykAnim/runtime/AnimInst.h"
#include "vykAnim/runtime/AnimStateMachine.h"
#include "vykAnim/system/Animation.h"
#include "vykAnim/system/AnimationSystem.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/text/Symbol.h"
#include "vykSys/text/SymbolManager.h"

#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kJoints = 64;
constexpr int kInstances = 100;
constexpr int kFrames = 120;
constexpr int kChannels = 9;
// Machine 1's reel animates the joints from here on, machine 2's from the second.
constexpr int kFirstArm = 32;
constexpr int kFirstHead = 48;
constexpr float kBlend = 0.3f;
// How far the arm blend is when the head's start catches the pose: half way, where it stays.
constexpr float kCaught = 0.5f;

enum ReelKind { kWalk, kArms, kHead };

float Value(int bone, int field, int type, int frame, ReelKind kind)
{
    const float t = float(frame) / 30.0f;
    const float phase = float(bone) * 0.37f + float(type) * 1.3f + 2.0f * float(kind);
    switch (field) {
    case 0:
        return (type == 0 ? 0.6f : 0.2f) * std::sin(6.2831853f * t + phase);
    case 1:
        return type == 1 ? 0.12f * float(bone % 6 + 1) : 0.02f * std::sin(6.2831853f * t + phase);
    default:
        return 1.0f + 0.1f * std::sin(6.2831853f * t + phase);
    }
}

// The walk has every channel of every joint; the arm and head reels the rotations of their joints only.
vyk::RefCountPtr<vyk::AnimReel> MakeReel(ReelKind kind)
{
    vyk::RefCountPtr<vyk::AnimReelChunk> chunk(new (vyk::AllocKind::Misc) vyk::AnimReelChunk);
    chunk->nFrames = kFrames;
    const int first = kind == kWalk ? 0 : kind == kArms ? kFirstArm : kFirstHead;
    for (int bone = first; bone < kJoints; ++bone) {
        for (int channel = 0; channel < (kind == kWalk ? kChannels : 3); ++channel) {
            vyk::AnimChannelChunk record;
            record.sampleCount = kFrames;
            record.data = vyk::Array<uint8_t>(kFrames * 4, 0, vyk::AllocKind::AnimReel);
            float* samples = reinterpret_cast<float*>(record.data.begin());
            for (int frame = 0; frame < kFrames; ++frame)
                samples[frame] = Value(bone, channel / 3, channel % 3, frame, kind);
            chunk->channels.Add(std::move(record));
            chunk->associations.Add({uint16_t(bone), uint8_t(channel / 3), uint8_t(channel % 3), 0});
        }
    }
    const char* const names[] = {"walk", "arms", "head"};
    return vyk::RefCountPtr<vyk::AnimReel>(new vyk::AnimReel(*chunk, vyk::Symbol::FromText(names[kind]), nullptr));
}

class TablesAnimation : public vyk::Animation {
public:
    const vyk::AnimTables* GetTables() const override { return &data; }
    vyk::AnimTables data;
};

void Channels(const vyk::AnimReel& reel, const int32_t* positions, const vyk::SkeletonJoint& joint, float time,
              vyk::AnimReelWindow* window, glm::vec3& rotation, glm::vec3& translation, glm::vec3& scale)
{
    float v[kChannels];
    for (int c = 0; c < kChannels; ++c) {
        const float pivot[3] = {joint.pivot.x, joint.pivot.y, joint.pivot.z};
        v[c] = positions[c] >= 0 ? reel.EvaluateAt(positions[c], time, window) : c < 3 ? 0.0f : c < 6 ? pivot[c - 3] : 1.0f;
    }
    rotation = {v[0], v[1], v[2]};
    translation = {v[3], v[4], v[5]};
    scale = {v[6], v[7], v[8]};
}

glm::vec3 Inverse(const glm::vec3& s)
{
    auto one = [](float x) { return x == 1.0f ? 1.0f : x < 0.01f ? 100.0f : 1.0f / x; };
    return {one(s.x), one(s.y), one(s.z)};
}

// The local matrix in GLM's column form: the engine's steps in reverse order.
glm::mat4 Local(const vyk::SkeletonJoint& joint, const glm::mat4& rotation, const glm::vec3& translation,
                const glm::vec3& scale, const glm::vec3& parentInverse)
{
    glm::mat4 m = glm::translate(glm::mat4(1.0f), translation);
    if (joint.parent)
        m = glm::scale(m, parentInverse);
    m = m * rotation;
    m = glm::scale(m, scale);
    return glm::translate(m, glm::vec3(-joint.pivot.x, -joint.pivot.y, -joint.pivot.z));
}

glm::mat4 EulerMatrix(const glm::vec3& r)
{
    glm::mat4 m(1.0f);
    m = glm::rotate(m, r.z, glm::vec3(0, 0, 1));
    m = glm::rotate(m, r.y, glm::vec3(0, 1, 0));
    return glm::rotate(m, r.x, glm::vec3(1, 0, 0));
}

glm::quat EulerQuat(const glm::vec3& r)
{
    return glm::quat_cast(EulerMatrix(r));
}

struct Scene {
    Scene()
    {
        vyk::SymbolManager::Create();
        vyk::AnimationSystem::Create(nullptr);
        walk = MakeReel(kWalk);
        arms = MakeReel(kArms);
        head = MakeReel(kHead);
        for (int i = 0; i < kJoints; ++i) {
            vyk::BoneData joint;
            joint.boneIdx = i;
            joint.currentMatrixIndex = i;
            joint.parentMatrixIndex = i == 0 ? -1 : (i - 1) / 2;
            joint.Pivot_Vec.Set(0.02f * float(i % 3), 0.1f * float(i % 5 + 1), 0.0f);
            records.Add(joint);
        }
        skeleton.reset(new vyk::Skeleton(&records));
        walkClip = Clip(walk.Get(), nullptr);
        armsClip = Clip(arms.Get(), &armsPriority);
        headClip = Clip(head.Get(), &headPriority);
        animation = vyk::RefCountPtr<TablesAnimation>(new TablesAnimation);
        for (int i = 0; i < kJoints; ++i) {
            int32_t cursor = -1;
            for (int c = 0; c < kChannels; ++c) {
                walkPositions[i][c] = walk->FindChannel(uint16_t(i), uint8_t(c / 3), uint8_t(c % 3), &cursor);
                armsPositions[i][c] = arms->FindChannel(uint16_t(i), uint8_t(c / 3), uint8_t(c % 3));
                headPositions[i][c] = head->FindChannel(uint16_t(i), uint8_t(c / 3), uint8_t(c % 3));
            }
        }
        for (int i = kFirstArm; i < kJoints; ++i) {
            const vyk::SkeletonJoint& joint = skeleton->Joint(i);
            glm::vec3 rotation;
            Channels(*walk, walkPositions[i], joint, 0.5f, nullptr, rotation, fromTranslation[i], fromScale[i]);
            fromRotation[i] = EulerQuat(rotation);
            Channels(*arms, armsPositions[i], joint, 0.0f, nullptr, rotation, toTranslation[i], toScale[i]);
            toRotation[i] = EulerQuat(rotation);
            if (glm::dot(fromRotation[i], toRotation[i]) < 0.0f)
                toRotation[i] = -toRotation[i];
        }
        // The head blend starts from the pose caught when it started (the arm blend's, half way) and goes
        // to the head reel's first frame.
        for (int i = kFirstHead; i < kJoints; ++i) {
            headFromRotation[i] = glm::normalize(glm::slerp(fromRotation[i], toRotation[i], kCaught));
            headFromTranslation[i] = fromTranslation[i] + kCaught * (toTranslation[i] - fromTranslation[i]);
            headFromScale[i] = fromScale[i] + kCaught * (toScale[i] - fromScale[i]);
            glm::vec3 rotation;
            Channels(*head, headPositions[i], skeleton->Joint(i), 0.0f, nullptr, rotation, headToTranslation[i],
                     headToScale[i]);
            headToRotation[i] = EulerQuat(rotation);
            if (glm::dot(headFromRotation[i], headToRotation[i]) < 0.0f)
                headToRotation[i] = -headToRotation[i];
        }
    }

    static vyk::AnimClip Clip(const vyk::AnimReel* reel, const vyk::AnimPriority* priority)
    {
        vyk::AnimClip clip{};
        clip.in = 0.0f;
        clip.out = float(kFrames - 1) / 30.0f;
        clip.speed = 1.0f;
        clip.reel = reel;
        clip.priority = priority;
        return clip;
    }

    // Instances with machine 0 on the walk and machine 1 on the arms, blending into them when asked, and
    // machine 2 on the head, blending into it, when three reels are asked for.
    std::vector<std::unique_ptr<vyk::AnimInst>> Instances(bool blending, bool threeReels = false)
    {
        std::vector<std::unique_ptr<vyk::AnimInst>> made;
        for (int i = 0; i < kInstances; ++i) {
            made.emplace_back(new vyk::AnimInst(animation.Get(), skeleton.get()));
            made.back()->GetMachine(0)->StartClip(&walkClip, nullptr, nullptr);
            made.back()->GetMachine(0)->time = 0.5f;
            made.back()->GetMachine(1)->StartClip(&armsClip, blending ? &blend : nullptr, nullptr);
            // Half way through the blend, where it stays.
            if (blending)
                made.back()->GetMachine(1)->time = -kBlend / 2;
            if (threeReels) {
                made.back()->GetMachine(2)->StartClip(&headClip, &blend, nullptr);
                made.back()->GetMachine(2)->time = -kBlend / 2;
            }
        }
        return made;
    }

    vyk::RefCountPtr<vyk::AnimReel> walk;
    vyk::RefCountPtr<vyk::AnimReel> arms;
    vyk::RefCountPtr<vyk::AnimReel> head;
    vyk::Array<vyk::BoneData> records{vyk::AllocKind::Model};
    std::unique_ptr<vyk::Skeleton> skeleton;
    const vyk::AnimPriority armsPriority{1, 1, 0, nullptr};
    const vyk::AnimPriority headPriority{1, 2, 0, nullptr};
    const vyk::AnimTransition blend{kBlend, nullptr, nullptr, nullptr};
    vyk::AnimClip walkClip{};
    vyk::AnimClip armsClip{};
    vyk::AnimClip headClip{};
    vyk::RefCountPtr<TablesAnimation> animation;
    int32_t walkPositions[kJoints][kChannels];
    int32_t armsPositions[kJoints][kChannels];
    int32_t headPositions[kJoints][kChannels];
    // The loop's blend of the arm joints, made once as the engine makes its own: from the walk's pose at
    // 0.5 s to the arm reel's first frame.
    glm::quat fromRotation[kJoints];
    glm::vec3 fromTranslation[kJoints];
    glm::vec3 fromScale[kJoints];
    glm::quat toRotation[kJoints];
    glm::vec3 toTranslation[kJoints];
    glm::vec3 toScale[kJoints];
    // The loop's blend of the head joints.
    glm::quat headFromRotation[kJoints];
    glm::vec3 headFromTranslation[kJoints];
    glm::vec3 headFromScale[kJoints];
    glm::quat headToRotation[kJoints];
    glm::vec3 headToTranslation[kJoints];
    glm::vec3 headToScale[kJoints];
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

// Times of successive frames at 60 Hz within the clips, wrapping before their end.
float NextTime(float& time)
{
    time += 1.0f / 60.0f;
    if (time > float(kFrames - 2) / 30.0f)
        time = 0.0f;
    return time;
}

// The loop's side: one instance's pose at the time, the arm joints blended by delta from the walk's
// pose at 0.5 s (delta 1: the arm reel as it is).
struct LoopPose {
    glm::mat4 world[kJoints];
    glm::vec3 inverseScale[kJoints];
};

void LoopPoseAt(Scene& scene, float walkTime, float armsTime, float delta, vyk::AnimReelWindow* walkWindow,
                vyk::AnimReelWindow* armsWindow, LoopPose& pose, bool threeReels = false)
{
    for (int i = 0; i < kJoints; ++i) {
        const vyk::SkeletonJoint& joint = scene.skeleton->Joint(i);
        glm::vec3 rotation, translation, scale;
        if (i == 0) {
            pose.world[0] = glm::mat4(1.0f);
            pose.inverseScale[0] = glm::vec3(1.0f);
            continue;
        }
        glm::mat4 turn;
        if (i < kFirstArm) {
            Channels(*scene.walk, scene.walkPositions[i], joint, walkTime, walkWindow, rotation, translation, scale);
            turn = EulerMatrix(rotation);
        } else if (threeReels && i >= kFirstHead) {
            turn = glm::mat4_cast(glm::normalize(glm::slerp(scene.headFromRotation[i], scene.headToRotation[i], 0.5f)));
            translation = scene.headFromTranslation[i] + 0.5f * (scene.headToTranslation[i] - scene.headFromTranslation[i]);
            scale = scene.headFromScale[i] + 0.5f * (scene.headToScale[i] - scene.headFromScale[i]);
        } else {
            if (delta < 1.0f) {
                turn = glm::mat4_cast(glm::normalize(glm::slerp(scene.fromRotation[i], scene.toRotation[i], delta)));
                translation = scene.fromTranslation[i] + delta * (scene.toTranslation[i] - scene.fromTranslation[i]);
                scale = scene.fromScale[i] + delta * (scene.toScale[i] - scene.fromScale[i]);
            } else {
                Channels(*scene.arms, scene.armsPositions[i], joint, armsTime, armsWindow, rotation, translation, scale);
                turn = EulerMatrix(rotation);
            }
        }
        pose.inverseScale[i] = Inverse(scale);
        const glm::vec3& parentInverse = pose.inverseScale[joint.parent->index];
        pose.world[i] = pose.world[joint.parent->index] * Local(joint, turn, translation, scale, parentInverse);
    }
}

// The engine's and the loop's matrices of every instance agree, or the benchmark stops.
void Check(Scene& scene, bool blending, bool threeReels)
{
    auto instances = scene.Instances(blending, threeReels);
    const float armsTime = 0.25f;
    vyk::AnimInst& instance = *instances[0];
    instance.GetMachine(0)->time = 0.25f;
    if (!blending)
        instance.GetMachine(1)->time = armsTime;
    vyk::AnimationSystem::Instance()->Update(1.0f);
    instance.SetWorldMatrix(nullptr);
    LoopPose pose;
    LoopPoseAt(scene, 0.25f, armsTime, blending ? 0.5f : 1.0f, nullptr, nullptr, pose, threeReels);
    float worst = 0.0f;
    for (int i = 0; i < kJoints; ++i) {
        vyk::Matrix m;
        instance.GetBoneMatrix(scene.skeleton->Joint(i).key, &m);
        const glm::mat4 g = ToGlm(m);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                worst = std::max(worst, std::fabs(g[r][c] - pose.world[i][r][c]));
    }
    if (worst > 1e-3f) {
        std::fprintf(stderr, "anim_pose: the engine and the loop differ by %g (%s)\n", double(worst),
                     threeReels ? "three reels" : blending ? "blending" : "normal");
        std::abort();
    }
}

void EnginePoses(benchmark::State& state, bool blending, bool threeReels = false)
{
    Scene& scene = TheScene();
    Check(scene, blending, threeReels);
    auto instances = scene.Instances(blending, threeReels);
    vyk::AnimationSystem* system = vyk::AnimationSystem::Instance();
    float time = 0.0f;
    vyk::Matrix out;
    for (auto _ : state) {
        const float now = NextTime(time);
        system->Update(1.0f / 60.0f);
        for (auto& instance : instances) {
            instance->GetMachine(0)->time = now;
            if (!blending)
                instance->GetMachine(1)->time = now;
            instance->SetWorldMatrix(nullptr);
            for (int i = 0; i < kJoints; ++i)
                instance->GetBoneMatrix(vyk::MakeBoneKey(uint32_t(i), uint32_t(i)), &out);
            benchmark::DoNotOptimize(out);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kInstances * kJoints);
}

void LoopPoses(benchmark::State& state, bool blending, bool threeReels = false)
{
    Scene& scene = TheScene();
    std::vector<LoopPose> poses(kInstances);
    vyk::AnimReelWindow walkWindow, armsWindow;
    walkWindow.SetRange(0.0f, -1.0f, *scene.walk);
    armsWindow.SetRange(0.0f, -1.0f, *scene.arms);
    float time = 0.0f;
    for (auto _ : state) {
        const float now = NextTime(time);
        for (LoopPose& pose : poses) {
            walkWindow.Sample(now, *scene.walk);
            armsWindow.Sample(now, *scene.arms);
            LoopPoseAt(scene, now, now, blending ? 0.5f : 1.0f, &walkWindow, &armsWindow, pose, threeReels);
            benchmark::DoNotOptimize(pose.world[kJoints - 1]);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kInstances * kJoints);
}

void EngineNormal(benchmark::State& state)
{
    EnginePoses(state, false);
}
void LoopNormal(benchmark::State& state)
{
    LoopPoses(state, false);
}
void EngineBlending(benchmark::State& state)
{
    EnginePoses(state, true);
}
void LoopBlending(benchmark::State& state)
{
    LoopPoses(state, true);
}
void EngineThreeReels(benchmark::State& state)
{
    EnginePoses(state, true, true);
}
void LoopThreeReels(benchmark::State& state)
{
    LoopPoses(state, true, true);
}

BENCHMARK(EngineNormal)->Unit(benchmark::kMicrosecond);
BENCHMARK(LoopNormal)->Unit(benchmark::kMicrosecond);
BENCHMARK(EngineBlending)->Unit(benchmark::kMicrosecond);
BENCHMARK(LoopBlending)->Unit(benchmark::kMicrosecond);
BENCHMARK(EngineThreeReels)->Unit(benchmark::kMicrosecond);
BENCHMARK(LoopThreeReels)->Unit(benchmark::kMicrosecond);

} // namespace
