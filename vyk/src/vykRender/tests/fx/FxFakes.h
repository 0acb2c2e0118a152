#pragma once

// Stand-ins for the creatures, ground, models and level the creature effects meet, registered or installed
// for the life of a test by FxWorld.

#include "tests/support/RecordingRenderDevice.h"
#include "tests/support/SymbolScope.h"
#include "vykApp/frame/GameBase.h"
#include "vykFile/resource/StreamManager.h"
#include "vykRender/device/ShadowVolume.h"
#include "vykRender/fx/CreatureLevel.h"
#include "vykRender/fx/CreatureRenderState.h"
#include "vykRender/fx/CreatureShadow.h"
#include "vykRender/fx/CreatureSimLod.h"
#include "vykRender/model/AnimModelInst.h"
#include "vykRender/model/ModelManager.h"
#include "vykRender/tests/renderdata/ModelFakes.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace fxtest {

using vyk::Matrix;
using vyk::RefCountPtr;
using vyk::RenderModelData;
using vyk::Vec3;
using vyk::Vec4;

// A model instance: placement, draws and colour changes are kept; render data goes through a recording
// context bound to the model's data, so overrides behave as on the device.
class FakeModelInst : public vyk::AnimModelInst {
public:
    struct ColorCall {
        int32_t kind;
        Vec4 color;
    };

    explicit FakeModelInst(RenderModelData* modelData = nullptr)
        : AnimModelInst(Matrix(), nullptr, nullptr), context(modelData)
    {
    }

    const Matrix& GetTransform() const override { return transform; }
    void SetTransform(const Matrix& newTransform) override
    {
        transform = newTransform;
        ++transformsSet;
    }
    bool Draw() override
    {
        ++draws;
        return true;
    }
    vyk::AnimationInst* GetAnimationInst() const override { return animation; }
    int32_t SelectLOD(float selector) override
    {
        selectors.push_back(selector);
        return selectedLod;
    }
    int32_t LODCount() const override { return static_cast<int32_t>(lods.size()); }
    RefCountPtr<RenderModelData> GetLODRenderData(int32_t index) const override
    {
        return index >= 0 && index < LODCount() ? lods[index] : nullptr;
    }
    RefCountPtr<RenderModelData> GetRenderData() const override { return context.GetRenderData(); }
    int32_t SetRenderData(RenderModelData* data) override { return context.SetRenderData(data); }
    bool OverrideMaterialLayer(int32_t key, int32_t layer) override
    {
        return context.OverrideMaterialLayer(key, layer);
    }
    bool ResetMaterialLayerColors(int32_t key, int32_t layer) override
    {
        return context.ResetMaterialLayerColors(key, layer);
    }
    bool SetMaterialLayerColor(int32_t kind, const Vec4& color, int32_t key, int32_t layer) override
    {
        colorCalls.push_back({kind, color});
        return context.SetMaterialLayerColor(kind, color, key, layer);
    }
    int32_t GetTextureFrameCount(int32_t key, int32_t layer) override
    {
        return context.GetTextureFrameCount(key, layer);
    }
    bool SetTextureFrame(int32_t key, int32_t frame, int32_t layer) override
    {
        return context.SetTextureFrame(key, frame, layer);
    }
    bool SetTextureTransform(int32_t key, const Matrix& matrix, int32_t layer) override
    {
        return context.SetTextureTransform(key, matrix, layer);
    }

    rendertest::FakeContext context;
    Matrix transform;
    int32_t transformsSet = 0;
    int32_t draws = 0;
    vyk::AnimationInst* animation = nullptr;
    int32_t selectedLod = 0;
    std::vector<float> selectors;
    std::vector<RefCountPtr<RenderModelData>> lods;
    std::vector<ColorCall> colorCalls;
};

// A creature's render record standing at the origin in the common space, with its bones where the test
// puts them.
struct FakeCreature : vyk::CreatureRenderState {
    // The colours start out as no fade writes them, so that a test sees what was written.
    FakeCreature()
    {
        name = "ghoul";
        inCommonSpace = true;
        modelColors = {Vec4(), Vec4(), Vec4()};
        fadeColor = Vec4();
        fadeAmount = -1.0f;
    }
    // Bones not put anywhere stand where the creature stands now.
    void SetBone(int32_t bone, const Vec3& at)
    {
        while (bonePositions.Count() <= bone)
            bonePositions.Add(position);
        bonePositions[bone] = at;
    }
};

// The scene's ground as the ground probes find it: level ground at a height, or none; every probe asked
// is kept.
class FakeGround {
public:
    // Answers the probe as the scene's collision does.
    void Answer(vyk::GroundProbe& probe)
    {
        probes.push_back(probe);
        probe.hit = hasGround && !(probe.start.z < groundZ) && !(probe.end.z > groundZ);
        if (probe.hit) {
            probe.end.z = groundZ;
            probe.normal = normal;
        }
    }

    bool hasGround = true;
    float groundZ = 0.0f;
    Vec3 normal{0.0f, 0.0f, 1.0f};
    std::vector<vyk::GroundProbe> probes;
};

class FakeModels final : public vyk::ModelManager {
public:
    vyk::AnimModelInst* CreateModelInst(const vyk::Symbol& name) override
    {
        names.push_back(name.CText());
        auto* instance = new FakeModelInst(shared.data.Get());
        made = instance;
        return instance;
    }

    rendertest::SharedModel shared;
    std::vector<std::string> names;
    FakeModelInst* made = nullptr;
};

// The level the creature services read: its shadow settings, and no live creature until a test adds one.
struct FakeLevel : vyk::CreatureLevel {
    FakeLevel()
    {
        shadowVolumeLength = 960.0f;
        shadowVolumeDistance = 2160.0f;
        shadowLodDistance = 1440.0f;
        shadowLightOffset = {0.0f, 200.0f, 800.0f};
        shadowLightDistance = shadowLightOffset.Length();
    }
};

// Keeps every volume drawn.
class FakeShadowVolume : public vyk::ShadowVolume {
public:
    struct DrawCall {
        RenderModelData* data;
        vyk::AnimationInst* animation;
        const Matrix* transform;
        Vec3 lightPoint;
        float lengthScale;
    };

    explicit FakeShadowVolume(std::vector<DrawCall>* draws) : m_draws(draws) {}
    void Draw(RenderModelData* data, vyk::AnimationInst* animation, const Matrix* transform, const Vec3& lightPoint,
              float lengthScale) override
    {
        m_draws->push_back({data, animation, transform, lightPoint, lengthScale});
    }

private:
    std::vector<DrawCall>* m_draws;
};

class ShadowDevice : public vyk::RecordingRenderDevice {
public:
    vyk::ShadowVolume* CreateShadowVolume() override { return new FakeShadowVolume(&volumeDraws); }

    std::vector<FakeShadowVolume::DrawCall> volumeDraws;
};

// The stream manager for the life of a test, for the model manager stand-in to register with.
struct StreamScope {
    StreamScope() { vyk::StreamManager::Create(); }
    ~StreamScope() { vyk::StreamManager::Destroy(); }
};

// Registers the level and installs the models and the device for a test, and takes them away after it; the
// frame counter stands at 100, and there are no camera views until the test places some.
struct FxWorld {
    FxWorld()
    {
        vyk::CreatureSimLod::Instance().SetLevel(&level);
        vyk::ModelManager::SetInstance(&models);
        vyk::RenderDevice::SetInstance(&device);
        FrameNumber = 100;
    }
    ~FxWorld()
    {
        vyk::CreatureSimLod::Instance().SetLevel(nullptr);
        SetViews({});
        vyk::ModelManager::SetInstance(nullptr);
        vyk::RenderDevice::SetInstance(nullptr);
    }

    // The camera positions of the active views, as the views register them.
    static void SetViews(std::initializer_list<Vec3> positions)
    {
        vyk::Array<Vec3> views(vyk::AllocKind::Debug);
        for (const Vec3& position : positions)
            views.Add(position);
        vyk::CreatureSimLod::Instance().SetViewPositions(views);
    }

    // The end of the creature's tick for its shadow, as the scene runs it: the ground probe the shadow
    // wants answered by the ground, then the update.
    void UpdateShadow(vyk::CreatureShadow& shadow, vyk::CreatureRenderState& creature)
    {
        vyk::GroundProbe probe;
        if (shadow.GroundProbeWanted(creature, &probe)) {
            ground.Answer(probe);
            shadow.SetProbedGround(probe);
        }
        shadow.Update(creature);
    }

    SymbolScope symbols;
    StreamScope streams;
    FakeGround ground;
    FakeLevel level;
    FakeModels models;
    ShadowDevice device;
};

} // namespace fxtest
