#pragma once

// Stand-ins for the creatures, camera views, collision probes, models and level the creature effects meet,
// each installed for the life of a test by FxWorld.

#include "tests/support/RecordingRenderDevice.h"
#include "tests/support/ScopedService.h"
#include "tests/support/SymbolScope.h"
#include "vykApp/frame/GameBase.h"
#include "vykFile/resource/StreamManager.h"
#include "vykRender/device/ShadowVolume.h"
#include "vykRender/fx/CamViewManager.h"
#include "vykRender/fx/CollisionProbe.h"
#include "vykRender/fx/Creature.h"
#include "vykRender/fx/CreatureLevel.h"
#include "vykRender/fx/CreatureShadow.h"
#include "vykRender/model/AnimModelInst.h"
#include "vykRender/model/ModelManager.h"
#include "vykRender/tests/renderdata/ModelFakes.h"

#include <map>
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

class FakeCollideable final : public vyk::Collideable {
public:
    explicit FakeCollideable(vyk::Creature* owner = nullptr) : m_owner(owner) {}
    vyk::Creature* AsCreature() override { return m_owner; }

private:
    vyk::Creature* m_owner;
};

// A creature whose fields the test sets; its shadow is owned as the real one owns it.
class FakeCreature final : public vyk::Creature {
public:
    FakeCreature() : collideable(this) {}

    const char* GetName() const override { return "ghoul"; }
    Vec3 GetPosition() const override { return position; }
    float GetHeading() const override { return heading; }
    const Matrix& GetTransform() const override { return transform; }
    uint32_t LastDrawnFrame() const override { return lastDrawn; }
    uint32_t LastProcessedFrame() const override { return lastProcessed; }
    uint32_t& Flags() override { return flags; }
    uint32_t& EntityFlags() override { return entityFlags; }
    vyk::CreatureSimState& SimState() override { return sim; }
    bool InCommonSpace() const override { return commonSpace; }
    vyk::AnimModelInst* GetModelInst() const override { return model; }
    bool GetBoundingSphere(Vec3* centre, float* sphereRadius) const override
    {
        if (radius < 0.0f)
            return false;
        *centre = position;
        *sphereRadius = radius;
        return true;
    }
    Vec3 GetBonePosition(int32_t bone) override
    {
        auto found = bones.find(bone);
        return found == bones.end() ? position : found->second;
    }
    vyk::Collideable* GetCollideable() const override { return const_cast<FakeCollideable*>(&collideable); }
    vyk::CreatureShadow* GetShadow() const override { return shadow.get(); }
    void SetShadow(vyk::CreatureShadow* newShadow) override { shadow.reset(newShadow); }
    bool FindShadowLight(Vec3* found, const Vec3&, float) override
    {
        if (!hasLight)
            return false;
        *found = light;
        return true;
    }
    void SetCreatureModelColors(const Vec4& kind2, const Vec4&, const Vec4& kind8) override
    {
        modelColor = kind2;
        modelKind8 = kind8;
    }
    void SetFadeColor(const Vec4& color, float amount) override
    {
        fadeColor = color;
        fadeAmount = amount;
    }

    Vec3 position;
    float heading = 0.0f;
    Matrix transform;
    uint32_t lastDrawn = 0;
    uint32_t lastProcessed = 0;
    uint32_t flags = 0;
    uint32_t entityFlags = 0;
    vyk::CreatureSimState sim;
    bool commonSpace = true;
    float radius = -1.0f; // below 0: no bounding sphere
    vyk::AnimModelInst* model = nullptr;
    std::map<int32_t, Vec3> bones;
    FakeCollideable collideable;
    std::unique_ptr<vyk::CreatureShadow> shadow;
    bool hasLight = false;
    Vec3 light;
    Vec4 modelColor;
    Vec4 modelKind8;
    Vec4 fadeColor;
    float fadeAmount = -1.0f;
};

class FakeViews final : public vyk::CamViewManager {
public:
    int32_t ActiveViewCount() const override { return static_cast<int32_t>(positions.size()); }
    Vec3 ViewPosition(int32_t index) const override { return positions[index]; }

    std::vector<Vec3> positions;
};

// Level ground at a height, or none; every probe is kept.
class FakeProbe final : public vyk::CollisionProbe {
public:
    struct Probe {
        Vec3 start;
        Vec3 end;
        const vyk::Collideable* ignore;
        uint32_t mask;
        uint32_t options;
    };

    bool ProbeLine(const Vec3& start, Vec3* end, const vyk::Collideable* ignore, vyk::ProbeResult* result,
                   uint32_t mask, uint32_t options) override
    {
        probes.push_back({start, *end, ignore, mask, options});
        // A mask may look through whatever stands on the ground.
        vyk::Collideable* hit = mask == lookThroughMask ? nullptr : standing;
        float top = hit ? groundZ + standingHeight : groundZ;
        if (!hasGround || start.z < top || end->z > top)
            return false;
        end->z = top;
        result->entity = hit;
        result->normal = normal;
        return true;
    }

    bool hasGround = true;
    float groundZ = 0.0f;
    Vec3 normal{0.0f, 0.0f, 1.0f};
    vyk::Collideable* standing = nullptr; // hit first, standingHeight above the ground
    float standingHeight = 0.0f;
    uint32_t lookThroughMask = 0;
    std::vector<Probe> probes;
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

class FakeLevel final : public vyk::CreatureLevel {
public:
    const vyk::Array<vyk::Creature*>& LiveCreatureList() const override { return creatures; }
    const vyk::SimLodSettings* GetSimLodSettings() const override { return hasSettings ? &settings : nullptr; }
    const vyk::LevelKeeperTune* GetLevelKeeperTune() const override { return hasKeeper ? &keeper : nullptr; }
    float GetSimulationDistance() const override { return simulationDistance; }
    float GetShadowVolumeLength() const override { return volumeLength; }
    float GetShadowVolumeDistance() const override { return volumeDistance; }
    float GetShadowLodDistance() const override { return lodDistance; }
    float GetShadowLightOffset(Vec3* offset) const override
    {
        *offset = lightOffset;
        return lightOffset.Length();
    }

    vyk::Array<vyk::Creature*> creatures{vyk::AllocKind::Debug};
    bool hasSettings = false;
    vyk::SimLodSettings settings;
    bool hasKeeper = false;
    vyk::LevelKeeperTune keeper;
    float simulationDistance = 0.0f;
    float volumeLength = 960.0f;
    float volumeDistance = 2160.0f;
    float lodDistance = 1440.0f;
    Vec3 lightOffset{0.0f, 200.0f, 800.0f};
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

// Installs the fakes for a test and takes them away after it; the frame counter stands at 100.
struct FxWorld {
    FxWorld()
    {
        vyk::CamViewManager::SetInstance(&views);
        vyk::CollisionProbe::SetInstance(&probe);
        vyk::CreatureLevel::SetInstance(&level);
        vyk::RenderDevice::SetInstance(&device);
        FrameNumber = 100;
    }
    ~FxWorld()
    {
        vyk::CamViewManager::SetInstance(nullptr);
        vyk::CollisionProbe::SetInstance(nullptr);
        vyk::CreatureLevel::SetInstance(nullptr);
        vyk::RenderDevice::SetInstance(nullptr);
    }

    SymbolScope symbols;
    StreamScope streams;
    FakeViews views;
    FakeProbe probe;
    FakeLevel level;
    vyktest::ScopedService<vyk::ModelManager, FakeModels> models;
    ShadowDevice device;
};

} // namespace fxtest
