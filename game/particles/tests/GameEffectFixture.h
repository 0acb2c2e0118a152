#pragma once

// What the tests of the game's effects put around an effect: the effect, collision, cell and space
// services, the test database with stub particles that write down their birth, a render device whose view
// stands where the test puts it, entities whose bones answer from tables, cells built in code and a floor
// that the floor probe finds. The game's generator starts from the same seed in every test.

#include "game/particles/Effect_111xxxxxxxxxxxxxxxx1xxxxx11xx.h"
#include "tests/support/EngineScope.h"
#include "tests/support/FakeBody.h"
#include "tests/support/RecordingRenderDevice.h"
#include "tests/support/TestGameEffects.h"
#include "vykRender/effect/EffectManager.h"
#include "vykScene/collision/CollideableData.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/CollisionModel.h"
#include "vykScene/creature/CommonSpaceManager.h"
#include "vykScene/entity/PhysAnimEntity.h"
#include "vykScene/world/Cell.h"
#include "vykScene/world/CellGroup.h"
#include "vykScene/world/CellManager.h"
#include "vykSys/math/Box.h"
#include "vykSys/math/Random.h"

#include <map>
#include <memory>
#include <vector>

namespace gamefxtest {

using vyk::Matrix;
using vyk::ParticleType;
using vyk::RefCountPtr;
using vyk::Vec3;

inline Matrix At(const Vec3& position)
{
    Matrix m;
    m.SetTranslation(position);
    return m;
}

inline Vec3 TranslationOf(const Matrix& m)
{
    Vec3 t;
    m.GetTranslation(&t);
    return t;
}

// An entity whose joints answer from tables: a joint's world matrix (the entity's own transform when it
// has none) and its pivot in model space. Its world position of a joint is the pivot placed by the joint's
// matrix.
class BoneEntity final : public vyk::PhysAnimEntity {
public:
    BoneEntity() : PhysAnimEntity(Matrix(), nullptr, nullptr) {}

    vyk::Symbol GetName() const override { return vyk::Symbol(); }
    void GetTransform(Matrix* out, int16_t joint) override
    {
        auto found = bones.find(joint);
        *out = found == bones.end() ? m_transform : found->second;
    }
    Vec3 GetBonePosition(int16_t joint, bool local) override
    {
        auto found = pivots.find(joint);
        const Vec3 pivot = found == pivots.end() ? Vec3() : found->second;
        if (local)
            return pivot;
        Matrix world;
        GetTransform(&world, joint);
        Vec3 placed;
        world.Transform(&placed, pivot);
        return placed;
    }

    std::map<int16_t, Matrix> bones;
    std::map<int16_t, Vec3> pivots;
};

// The view position the effect culling reads.
class ViewDevice final : public vyk::RecordingRenderDevice {
public:
    void GetViewPosition(Vec3* out) const override { *out = view; }

    Vec3 view;
};

class GameEffectTest : public EngineFixture {
protected:
    static constexpr int32_t kSeed = 4711;

    void SetUp() override
    {
        services.insert(services.end(), {EngineService::Effects, EngineService::Collision, EngineService::Cells,
                                         EngineService::CreatureSimLod, EngineService::CommonSpace});
        settings.dataPath = "c:/game/data/";
        settings.loadOverrideFile = false;
        EngineFixture::SetUp();
        vyk::GlobalRandom = vyk::Random();
        vyk::GlobalRandom.Seed(kSeed);
        BirthParticle::births = &births;
        BirthParticle::lifetime = 1000.0f;
        vyk::RenderDevice::SetInstance(&device);
        database = std::make_unique<TestDatabase>();
    }
    void TearDown() override
    {
        // Deleters hold effects; the update runs them before the cells, types and services go.
        vyk::EffectManager::Instance()->Update(0.0f);
        for (Body& floor : floors)
            vyk::CollisionManager::Instance()->Remove(floor.body.get());
        groups.clear();
        cells.clear();
        database.reset();
        vyk::RenderDevice::SetInstance(nullptr);
        BirthParticle::births = nullptr;
        EngineFixture::TearDown();
    }

    static vyk::EffectManager& Manager() { return *vyk::EffectManager::Instance(); }

    // A type of the test database, simulated every frame rather than when drawn; the test enables its
    // attributes, then makes effects of it.
    RefCountPtr<ParticleType> NewType()
    {
        RefCountPtr<ParticleType> type = database->MakeType();
        type->simOnDraw = false;
        return type;
    }
    // An effect of the type at the placement, not started; the type is finalised first.
    static RefCountPtr<GameParticleEffect> Make(ParticleType& type, const Matrix& placement = Matrix())
    {
        if (!type.effectAlg)
            type.Finalise();
        RefCountPtr<GameParticleEffect> effect(static_cast<GameParticleEffect*>(type.CreateEffect()));
        effect->SetTransform(placement);
        return effect;
    }
    static RefCountPtr<GameParticleEffect> Play(ParticleType& type, const Matrix& placement = Matrix())
    {
        RefCountPtr<GameParticleEffect> effect = Make(type, placement);
        effect->Start();
        return effect;
    }
    static Effect_111xxxxxxxxxxxxxxxx1xxxxx11xx& Instance(vyk::ParticleEffect& effect)
    {
        return *static_cast<Effect_111xxxxxxxxxxxxxxxx1xxxxx11xx*>(effect.impl);
    }
    // Frames of the effect manager, each dt long.
    static void Frames(int32_t count, float dt)
    {
        for (int32_t i = 0; i < count; ++i)
            Manager().Update(dt);
    }

    // A cell of the common space with the bounds, in a group of its own.
    vyk::Cell* AddCell(const char* name, const vyk::Box& bounds)
    {
        RefCountPtr<vyk::Cell> cell = new vyk::Cell(vyk::Symbol::FromText(name));
        cell->SetBounds(bounds);
        RefCountPtr<vyk::CellGroup> group = new vyk::CellGroup(vyk::Symbol::FromText(name));
        group->AddCell(cell.Get());
        cell->Register(vyk::CellManager::Instance());
        group->SetSpace(CommonSpaceManager::Common());
        group->Register(vyk::CellManager::Instance());
        groups.push_back(group);
        cells.push_back(cell);
        return cell.Get();
    }

    // Takes the cells out of the world.
    void TearDownCells()
    {
        groups.clear();
        cells.clear();
    }

    // Static terrain at the height over the square of the half side around the origin.
    void AddFloor(float height, float halfSide)
    {
        const Vec3 corners[] = {{-halfSide, -halfSide, height},
                                {halfSide, -halfSide, height},
                                {halfSide, halfSide, height},
                                {-halfSide, halfSide, height}};
        static const int16_t triangles[][4] = {{0, 1, 2, -1}, {0, 2, 3, -1}};
        vyk::CollisionInputPrim prims[2];
        for (int32_t k = 0; k < 2; ++k)
            prims[k].data = triangles[k];
        Body& floor = floors.emplace_back();
        floor.model.reset(vyk::CollisionModel::Build(4, corners, 2, prims, nullptr, nullptr, nullptr, "floor"));
        floor.body = std::make_unique<vyktest::FakeBody>();
        vyk::CollisionManager::Instance()->Add(floor.body.get(), floor.model.get(),
                                               vyk::kCategoryStatic | vyk::kCategoryStaticGeometry, 0, "floor", 0);
    }

    std::vector<gamefxtest::Birth> births;
    ViewDevice device;
    std::unique_ptr<TestDatabase> database;

private:
    struct Body {
        std::unique_ptr<vyk::CollisionModel> model;
        std::unique_ptr<vyktest::FakeBody> body;
    };

    std::vector<Body> floors;
    std::vector<RefCountPtr<vyk::CellGroup>> groups;
    std::vector<RefCountPtr<vyk::Cell>> cells;
};

} // namespace gamefxtest
