#pragma once

// What the follow camera tests put around the camera: controls set by hand, creatures made in code, the
// setup it follows with, and static walls and floors that its probes see.

#include "game/camera/follow/CameraControls.h"
#include "game/camera/follow/FollowingCreatureCameraImpl.h"
#include "game/camera/setup/CameraSetup.h"
#include "tests/support/FakeBody.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MsgTypeScope.h"
#include "tests/support/ScopedService.h"
#include "tests/support/SymbolScope.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/CollisionModel.h"
#include "vykScene/creature/Creature.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Matrix.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace followtest {

using vyk::Matrix;
using vyk::Vec3;

// The frame time of most tests.
constexpr float kFrame = 1.0f / 30.0f;

// The player's controls as the test sets them.
class FakeControls : public CameraControls {
public:
    bool PlayEnabled() const override { return enabled; }
    float LookAxis(int32_t channel) const override { return channel == 2 ? x : channel == 3 ? y : 0.0f; }
    bool UsingMouse() const override { return mouse; }
    bool LookButtonDown() const override { return lookButton; }
    bool HudHoldsLook() const override { return hudHoldsLook; }

    bool enabled = true;
    float x = 0.0f;
    float y = 0.0f;
    bool mouse = false;
    bool lookButton = false;
    bool hudHoldsLook = false;
};

// A placement at the position turned by the heading about z.
inline Matrix Placement(const Vec3& position, float heading = 0.0f)
{
    Matrix m;
    m.SetEulerTranslation({0.0f, 0.0f, heading}, position);
    return m;
}

inline Vec3 Translation(const Matrix& m)
{
    Vec3 t;
    m.GetTranslation(&t);
    return t;
}

// Static geometry of the collision category the follow camera probes (0x100000), each quad a collideable
// of its own, seen from both sides. The manager goes first when the world does.
class CameraWorld {
public:
    // The quad with the corners in order.
    void AddQuad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d);
    // A vertical wall standing on the line from a to b (z of both ignored), from z low to z high.
    void AddWall(const Vec3& a, const Vec3& b, float low, float high)
    {
        AddQuad({a.x, a.y, low}, {b.x, b.y, low}, {b.x, b.y, high}, {a.x, a.y, high});
    }
    // The floor z = height over the square of the half side around the origin.
    void AddFloor(float height, float halfSide)
    {
        AddQuad({-halfSide, -halfSide, height}, {halfSide, -halfSide, height}, {halfSide, halfSide, height},
                {-halfSide, halfSide, height});
    }
    // Takes every quad out of the world.
    void Clear();

    vyk::CollisionManager& Manager() { return *m_manager; }

private:
    std::vector<std::unique_ptr<vyk::CollisionModel>> m_models;
    std::vector<std::unique_ptr<vyktest::FakeBody>> m_bodies;
    vyktest::ScopedService<vyk::CollisionManager> m_manager;
};

// A follow camera over fake controls, with a setup of range 200 that nothing limits, the creatures it
// makes and a world without geometry until the test adds some.
class FollowCameraTest : public ::testing::Test {
protected:
    FollowCameraTest();
    ~FollowCameraTest() override;

    // A creature at the position facing the heading; the fixture keeps it until it ends or Delete.
    Creature* Make(const Vec3& position, float heading = 0.0f);
    void Delete(Creature* creature);
    // Frames of dt seconds.
    void Run(int frames, float dt);
    // Follows the creature, cut to the setup, places the camera and runs frames until it is out at the full
    // range (at once where nothing is in the way).
    void FollowAndSettle(Creature* creature);

    SymbolScope symbols;
    MsgTypeScope msgTypes;
    LogCapture log;
    CameraWorld world;
    FakeControls controls;
    vyk::RefCountPtr<CameraSetup> setup;
    FollowingCreatureCameraImpl camera;

private:
    std::vector<vyk::RefCountPtr<Creature>> m_creatures;
};

} // namespace followtest
