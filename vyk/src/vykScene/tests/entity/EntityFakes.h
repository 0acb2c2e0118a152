#pragma once

// What the entity tests put around an entity: an animated model with a skeleton and a bounding sphere, an
// animation instance that answers from tables and writes down what it is asked, the creature as a test
// subclass, and cells, spaces and effects that note what is done to them.

#include "tests/support/NeutralAnimationInst.h"
#include "tests/support/RecordingRenderDevice.h"
#include "vykRender/device/RenderObject.h"
#include "vykRender/effect/ParticleEffect.h"
#include "vykRender/model/Model.h"
#include "vykRender/placement/PlacementWorld.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/entity/PhysAnimEntity.h"
#include "vykScene/world/Cell.h"
#include "vykScene/world/CellGroup.h"
#include "vykScene/world/CellManager.h"
#include "vykScene/world/Space.h"
#include "vykSys/math/Box.h"
#include "tests/support/ScopedService.h"
#include "vykSys/math/Matrix.h"

#include <map>
#include <string>
#include <vector>

namespace entitytest {

using vyk::Matrix;
using vyk::Vec3;

using Log = std::vector<std::string>;

// A level of detail that reports a bounding sphere and draws nothing.
class SphereRenderModel final : public vyk::AnimRenderModel {
public:
    SphereRenderModel(const Vec3& centre, float radius) : m_centre(centre), m_radius(radius) {}
    void Draw(vyk::RenderContext*) override {}
    bool GetBoundingSphere(Vec3* centre, float* radius) override
    {
        *centre = m_centre;
        *radius = m_radius;
        return true;
    }

private:
    Vec3 m_centre;
    float m_radius;
};

// An animation instance answering joint matrices and pivots from tables (identity and zero otherwise).
class FakeAnimation final : public NeutralAnimationInst<vyk::AnimationInst> {
public:
    explicit FakeAnimation(Log& log) : m_log(log) {}
    ~FakeAnimation() override { m_log.push_back("animation deleted"); }

    bool HasSource() const override { return false; }
    bool HasOffsetData() const override { return false; }
    bool GetTextureOffset(uint32_t, Vec3*) override { return false; }
    void SetWorldMatrix(const Matrix* world) override
    {
        m_log.push_back(world ? "set world" : "refresh");
        if (world)
            this->world = *world;
    }
    int32_t SetWorldMatrixAndReset(const Matrix& reset) override
    {
        m_log.push_back("reset world");
        world = reset;
        return 0;
    }
    void GetBoneMatrix(vyk::BoneKey key, Matrix* out) override
    {
        asked.push_back(key);
        auto found = bones.find(key);
        *out = found == bones.end() ? Matrix() : found->second;
    }
    void UpdateLod(const vyk::RenderDevice*) override { m_log.push_back("lod"); }
    bool IsLinked() override { return linked; }
    vyk::AnimationInst* Unlink() override
    {
        m_log.push_back("unlink");
        return nullptr;
    }
    void GetBonePivot(vyk::BoneKey key, Vec3* out) override
    {
        auto found = pivots.find(key);
        *out = found == pivots.end() ? Vec3() : found->second;
    }
    bool GetGroup0Attributes(uint32_t, float* out) override
    {
        for (int32_t i = 0; i < 6; ++i)
            out[i] = attributes[i];
        return attributeMask[kAttributeGroup0] != 0;
    }
    // The attribute word of the bounding sphere's channels.
    void SetBoundsWord(uint32_t word) { attributeMask[kAttributeGroup0] = word; }

    Matrix world;
    std::map<uint32_t, Matrix> bones;
    std::map<uint32_t, Vec3> pivots;
    std::vector<uint32_t> asked;
    bool linked = false;
    float attributes[6] = {};

private:
    Log& m_log;
};

class FakeSource final : public vyk::AnimationSource {
public:
    explicit FakeSource(Log& log) : m_log(log) {}
    vyk::AnimationInst* CreateSkeletonInstance(const vyk::Skeleton*) override { return made = new FakeAnimation(m_log); }

    FakeAnimation* made = nullptr;

private:
    Log& m_log;
};

// The creature's part as far as the entity goes: a name.
class TestCreature final : public vyk::PhysAnimEntity {
public:
    using PhysAnimEntity::PhysAnimEntity;
    vyk::Symbol GetName() const override { return vyk::Symbol(); }
};

// A cell of the world that notes the drawables entering and leaving it.
class ObservedCell final : public vyk::Cell {
public:
    ObservedCell(const char* name, Log& log, const vyk::Box& bounds)
        : Cell(vyk::Symbol::FromText(name)), m_name(name), m_log(log)
    {
        SetBounds(bounds);
    }
    void AddDrawable(vyk::Drawable* drawable) override
    {
        m_log.push_back(std::string("enter ") + m_name);
        Cell::AddDrawable(drawable);
    }
    void RemoveDrawable(vyk::Drawable* drawable) override
    {
        m_log.push_back(std::string("leave ") + m_name);
        if (onLeave)
            onLeave();
        Cell::RemoveDrawable(drawable);
    }

    void (*onLeave)() = nullptr;

private:
    const char* m_name;
    Log& m_log;
};

// The cell manager with one registered group of cells in one space. The cells are added before Register.
class CellWorld {
public:
    CellWorld() : group(new vyk::CellGroup(vyk::Symbol::FromText("level"))) {}

    void Register()
    {
        group->SetSpace(&space);
        group->Register(manager.Get());
    }

    vyktest::ScopedService<vyk::CellManager> manager;
    vyk::Space space;
    vyk::RefCountPtr<vyk::CellGroup> group;
};

// An effect of no type that notes the steps it is queued with.
class FakeEffect final : public vyk::ParticleEffect {
public:
    FakeEffect(const char* name, Log& log) : ParticleEffect(nullptr), m_name(name), m_log(log) {}
    void QueueDraw(float dt) override { m_log.push_back(m_name + " " + std::to_string(dt)); }

private:
    std::string m_name;
    Log& m_log;
};

} // namespace entitytest
