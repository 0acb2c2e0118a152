/*
 * Tests how the one installed game hook is seen from two sides, the engine's and the scene's, and
 * how it passes events on to its listeners. A hook that answers the engine side alone leaves the
 * scene's view null. Both sides read the same global slot, so one hook has to leave it before the
 * next is put in.
 */
#include "vykScene/hook/GameSpecificSceneBase.h"

#include "tests/support/ScopedService.h"
#include "tests/support/TestGameHook.h"
#include "vykScene/tests/hook/RecordingSceneHook.h"

#include <gtest/gtest.h>

#include <vector>

#include <string>

namespace {

TEST(GameSpecificSceneBaseTest, TheSceneSeesTheOneHookOnlyWhenItAnswersTheSceneSideToo)
{
    EXPECT_EQ(GameSpecificSceneBase::Instance(), nullptr);
    {
        // The inner scope ends this hook's stay before engineOnly takes the slot below.
        vyktest::ScopedService<GameSpecificBase, scenetest::RecordingSceneHook> hook;
        EXPECT_EQ(GameSpecificSceneBase::Instance(), hook.Get());
        EXPECT_EQ(GameSpecificBase::Instance(), hook.Get());
    }
    vyktest::ScopedService<GameSpecificBase, TestGameHook> engineOnly;
    EXPECT_EQ(GameSpecificBase::Instance(), engineOnly.Get());
    EXPECT_EQ(GameSpecificSceneBase::Instance(), nullptr);
}

// The hook's listeners hear of card and level changes in the order they were added; one removed hears no
// more. A hook made outside the lifecycle installs itself and uninstalls itself when it goes.
TEST(GameSpecificSceneBaseTest, ListenersHearOfCardsAndLevelChangesInTheirOrder)
{
    struct Listener : GameSpecificListener {
        Listener(std::vector<std::string>& log, const char* who) : calls(log), name(who) {}
        // Adding the unit to '0' gives a single digit, so this suits units 0 to 9.
        void MemoryCardChanged(int32_t unit) override { calls.push_back(std::string(name) + " card " + char('0' + unit)); }
        void OnLevelChange() override { calls.push_back(std::string(name) + " level"); }
        std::vector<std::string>& calls;
        const char* name;
    };
    std::vector<std::string> calls;
    Listener first(calls, "first");
    // Never removed from the hook, and so declared outside the hook's scope to outlive it.
    Listener second(calls, "second");
    {
        GameSpecificSceneBase hook;
        EXPECT_EQ(GameSpecificBase::Instance(), nullptr) << "the engine's hook does not install itself";
        SetGameSpecific(&hook);
        EXPECT_EQ(GameSpecificSceneBase::Instance(), &hook);
        hook.AddListener(&first);
        hook.AddListener(&second);
        hook.NotifyCardEvent(0);
        hook.NotifyLevelChange();
        hook.RemoveListener(&first);
        hook.NotifyCardEvent(1);
        // Taken out by hand, as it was put in, while the local hook is still alive.
        SetGameSpecific(nullptr);
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"first card 0", "second card 0", "first level", "second level",
                                                "second card 1"}));
    EXPECT_EQ(GameSpecificBase::Instance(), nullptr);
}

} // namespace
