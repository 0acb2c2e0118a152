/*
 * Checks the clock of an animated component and the names under which component factories are
 * registered. The clock cases feed each result of AdvanceTime back in as the next starting time,
 * so they depend on their order, and a second test checks that Init starts the clock again. The
 * factory test fills one behavior manager from two sources before it asks for components by name.
 */
#include "game/ui/component/AnimatedComponent.h"
#include "game/ui/component/AnimTimeSettable.h"
#include "game/ui/component/ColorSettable.h"
#include "game/ui/component/ComponentFactories.h"
#include "game/ui/component/PauseFade.h"
#include "game/ui/component/ScreenCut.h"

#include "tests/support/BehaviorFactories.h"
#include "vykScene/behavior/BehaviorManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(AnimatedComponentTest, TimeWrapsByOneLengthOnlyWhenPastIt)
{
    struct Case {
        float dt;
        float expected;
    };
    // A 2 s animation: steps of 0.5 s play 0.5, 1.0, 1.5, 2.0 and wrap to 0.5; then 5 s leaves 3.0 (one
    // subtraction), and 0.5 more gives 1.5.
    const std::vector<Case> cases = {{0.5f, 0.5f}, {0.5f, 1.0f}, {0.5f, 1.5f}, {0.5f, 2.0f}, {0.5f, 0.5f}};
    // The time carries over from row to row. The fourth step lands on 2.0 exactly and stays there,
    // because only a time past the length wraps; the fifth reaches 2.5 and gives 0.5.
    float time = 0.0f;
    for (const Case& c : cases) {
        time = AnimatedComponent::AdvanceTime(time, c.dt, 2.0f);
        EXPECT_FLOAT_EQ(time, c.expected);
    }
    time = AnimatedComponent::AdvanceTime(0.0f, 5.0f, 2.0f);
    EXPECT_FLOAT_EQ(time, 3.0f);
    EXPECT_FLOAT_EQ(AnimatedComponent::AdvanceTime(time, 0.5f, 2.0f), 1.5f);
}

TEST(AnimatedComponentTest, InitStartsTheTimeAgain)
{
    AnimatedComponent component;
    // Updating before Init means the zero below is the time after a restart, not just that of an
    // untouched component.
    component.Update(0.75f);
    component.Init(Component::InitArgs());
    EXPECT_EQ(component.Time(), 0.0f);
    EXPECT_TRUE(component.IsVisible());
}

TEST(ComponentFactoriesTest, NamesMakeTheirComponents)
{
    vyk::BehaviorManager behaviors;
    // The common factories register themselves, while the front end's come as a list to be
    // registered one by one; both must be in before the lookups.
    RegisterCommonComponentFactories(behaviors);
    for (const ComponentFactory& factory : FrontEndSceneFactories())
        behaviors.Register(factory.name, factory.creator);
    EXPECT_TRUE(MakesBehavior<AnimTimeSettable>(behaviors, "AnimTimeSettable"));
    EXPECT_TRUE(MakesBehavior<ColorSettable>(behaviors, "ColorSettable"));
    EXPECT_TRUE(MakesBehavior<Component>(behaviors, "Component"));
    EXPECT_TRUE(MakesBehavior<PauseFade>(behaviors, "PauseFade"));
    EXPECT_TRUE(MakesBehavior<ScreenCut>(behaviors, "ScreenCut"));
    for (const char* name : {"MainMenuSky", "MainMenuReflectedSky", "MainMenuFire", "MainMenuWall", "AnimatedComponent"})
        EXPECT_TRUE(MakesBehavior<AnimatedComponent>(behaviors, name)) << name;
    EXPECT_EQ(FrontEndSceneFactories().size(), 5u);
}

} // namespace
