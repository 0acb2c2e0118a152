/*
 * Checks where PlaceStretchedBetweenBones puts an effect, how it turns it and how it scales it by
 * the distance between two creatures, and what it leaves alone when there is no target. The
 * creatures have no model, so the expected values follow from their positions alone.
 */
#include "game/world/effects/BloodGushBehavior.h"

#include "tests/support/SymbolScope.h"
#include "vykScene/creature/Creature.h"
#include "vykSys/math/MathUtil.h"

#include <gtest/gtest.h>

#include <memory>

namespace bloodgushtest {

using vyk::Vec3;

// Creatures without a model: every bone stands at the creature's position.
std::unique_ptr<Creature> MakeAt(const Vec3& position)
{
    CreatureCreateInfo info;
    const vyk::String name = vyk::String::FromText("bone");
    // The info holds pointers to the name and the position, so both have to live until the
    // constructor has run.
    info.name = &name;
    info.position = &position;
    return std::unique_ptr<Creature>(::new (vyk::AllocKind::Creature) Creature(info));
}

TEST(PlaceStretchedBetweenBonesTest, StandsAtTheSourceHeadsBackFromTheTargetAndScalesByTheDistance)
{
    SymbolScope symbols;
    const auto source = MakeAt({10.0f, 0.0f, 0.0f});
    struct Case {
        Vec3 target;
        float heading;
        float pitch;
        float scale;
    };
    // The scale is the distance over 100: the third target is (0, 30, 40) away, which is 50 long,
    // so 0.5.
    const Case cases[] = {
        {{110.0f, 0.0f, 0.0f}, vyk::kPi, 0.0f, 1.0f},
        {{10.0f, 200.0f, 0.0f}, vyk::kPi * 1.5f, 0.0f, 2.0f},
        {{10.0f, 30.0f, 40.0f}, vyk::kPi * 1.5f, std::atan2(40.0f, 30.0f), 0.5f},
    };
    for (const Case& c : cases) {
        const auto target = MakeAt(c.target);
        Vec3 position, rotation, scale;
        PlaceStretchedBetweenBones(&position, &rotation, &scale, source.get(), 3, target.get(), 38, 100.0f);
        EXPECT_FLOAT_EQ(position.x, 10.0f);
        EXPECT_NEAR(rotation.z, c.heading, 1e-5f);
        EXPECT_NEAR(rotation.y, c.pitch, 1e-5f);
        EXPECT_FLOAT_EQ(scale.x, c.scale);
        EXPECT_FLOAT_EQ(scale.z, c.scale);
    }
}

TEST(PlaceStretchedBetweenBonesTest, WithoutATargetSetsOnlyThePosition)
{
    SymbolScope symbols;
    const auto source = MakeAt({5.0f, 6.0f, 7.0f});
    // Rotation and scale start from values of their own, so any write to them shows.
    Vec3 position, rotation{1.0f, 2.0f, 3.0f}, scale{4.0f, 4.0f, 4.0f};
    PlaceStretchedBetweenBones(&position, &rotation, &scale, source.get(), 0, nullptr, 0, 100.0f);
    EXPECT_FLOAT_EQ(position.y, 6.0f);
    EXPECT_FLOAT_EQ(rotation.z, 3.0f);
    EXPECT_FLOAT_EQ(scale.x, 4.0f);
}

} // namespace bloodgushtest
