/*
 * Builds the scene that the follow camera tests share: two-sided quads registered with a collision
 * manager, and a camera wired to hand-set controls and a setup of its own. A test adds geometry,
 * makes a creature, follows it and steps the camera frame by frame. The world keeps each quad's
 * model and body, because the manager is given bare pointers to them; the fixture likewise holds a
 * reference to the creatures it makes.
 */
#include "game/camera/tests/follow/FollowCameraFixture.h"

#include "vykScene/collision/CollideableData.h"

#include <array>

namespace followtest {

void CameraWorld::AddQuad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d)
{
    const Vec3 corners[] = {a, b, c, d};
    // Both windings, so that the quad stops probes from either side.
    const std::array<int16_t, 4> triangles[] = {{0, 1, 2, -1}, {0, 2, 3, -1}, {0, 2, 1, -1}, {0, 3, 2, -1}};
    std::vector<vyk::CollisionInputPrim> prims;
    // The loop variable must stay a reference: each prim stores a pointer into the triangles
    // array, and a copy would be gone before Build reads it.
    for (const auto& triangle : triangles) {
        vyk::CollisionInputPrim prim;
        prim.type = vyk::CollisionInputPrim::kTriangle;
        prim.data = triangle.data();
        prims.push_back(prim);
    }
    m_models.emplace_back(vyk::CollisionModel::Build(4, corners, int32_t(prims.size()), prims.data(), nullptr,
                                                     nullptr, nullptr, "quad"));
    m_bodies.push_back(std::make_unique<vyktest::FakeBody>());
    Manager().Add(m_bodies.back().get(), m_models.back().get(),
                  vyk::kCategoryStatic | FollowingCreatureCameraImpl::kProbeMask, 0, "quad", 0);
}

void CameraWorld::Clear()
{
    // Only the registrations end here; the bodies and models stay owned until the world is
    // destroyed.
    for (const std::unique_ptr<vyktest::FakeBody>& body : m_bodies)
        Manager().Remove(body.get());
}

FollowCameraTest::FollowCameraTest()
{
    setup = new CameraSetup(vyk::String::FromText("normal"));
    setup->SetRange(200.0f);
    camera.SetControls(&controls);
    camera.SetSetup(setup.Get());
}

FollowCameraTest::~FollowCameraTest()
{
    m_creatures.clear();
}

Creature* FollowCameraTest::Make(const Vec3& position, float heading)
{
    const vyk::String name = vyk::String::FromText("walker");
    CreatureCreateInfo info;
    // The info takes addresses, so the rotation and the name are locals that outlive the
    // constructor call.
    info.position = &position;
    const Vec3 rotation{0.0f, 0.0f, heading};
    info.rotation = &rotation;
    info.name = &name;
    m_creatures.emplace_back(::new (vyk::AllocKind::Creature) Creature(info));
    return m_creatures.back().Get();
}

void FollowCameraTest::Delete(Creature* creature)
{
    std::erase_if(m_creatures, [&](const vyk::RefCountPtr<Creature>& kept) { return kept.Get() == creature; });
}

void FollowCameraTest::Run(int frames, float dt)
{
    for (int i = 0; i < frames; ++i)
        camera.Update(dt);
}

void FollowCameraTest::FollowAndSettle(Creature* creature)
{
    camera.Follow(creature, false);
    // Placed as the game camera places it after a follow, with an update that takes no time.
    camera.Update(0.0f);
    // The cap of 600 frames, 20 seconds of camera time, ends the loop when something holds the
    // camera short of the setup's range.
    for (int i = 0; i < 600 && camera.collidedRange < setup->Range; ++i)
        camera.Update(1.0f / 30.0f);
}

} // namespace followtest
