/*
 * Checks which engine services a request brings up, in what order, and that they go down in the
 * opposite order. Most tests start an engine in an inner block and look at the singletons while it
 * runs. Once the block has ended, they check that those singletons are null again. Where the order
 * matters, a step log passed in at the start collects service names on the way up and down, to be
 * compared with an expected list. One test starts nothing and compares the two service tables
 * entry by entry.
 */
#include "game/core/EngineServices.h"

#include "tests/support/EngineScope.h"
#include "tests/support/RecordingMoviePlayer.h"
#include "vykApp/system/PcSettings.h"
#include "game/core/GameAnimationManager.h"
#include "vykAnim/system/AnimationSystem.h"
#include "vykRender/effect/EffectManager.h"
#include "vykRender/effect/ParticleManager.h"
#include "vykRender/movie/MoviePlayer.h"
#include "vykRender/placement/StaticLightingData.h"
#include "vykScript/core/ScriptManager.h"
#include "vykSound/core/SoundManager.h"
#include "vykSys/text/SymbolManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// Writes down every step of the list as it is walked.
class StepLog : public EngineStartHook {
public:
    // Both hooks store the service's name, so the expected lists can be written as plain text and
    // a mismatch prints names instead of enum numbers.
    void Started(EngineService service) override { started.push_back(EngineServices::Name(service)); }
    void Stopping(EngineService service) override { stopped.push_back(EngineServices::Name(service)); }

    Names started;
    Names stopped;
};

Names Reversed(Names names)
{
    return Names(names.rbegin(), names.rend());
}

TEST(EngineServicesTest, TheSoundStackComesUpAloneWithWhatItNeedsAndGoesInReverse)
{
    // Declared outside the block because the engine still reports its stops to it while the block
    // is being left.
    StepLog steps;
    {
        EngineScope engine({EngineService::Sounds}, {}, &steps);
        EXPECT_NE(vyk::SoundManager::Instance(), nullptr);
        EXPECT_EQ(vyk::ScriptManager::Instance(), nullptr);
        EXPECT_EQ(vyk::AnimationSystem::Instance(), nullptr);
    }
    // The list needs its own parentheses: the preprocessor would otherwise split it at its commas
    // into extra macro arguments.
    EXPECT_EQ(steps.started,
              (Names{"SymbolManager", "ResourceManager", "StreamManager", "SndBackend", "MusicTables", "SoundManager"}));
    EXPECT_EQ(steps.stopped, Reversed(steps.started));
    EXPECT_EQ(vyk::SoundManager::Instance(), nullptr);
    EXPECT_EQ(vyk::SymbolManager::Instance(), nullptr);
}

TEST(EngineServicesTest, TheWholeEngineComesUpInTheListsOrderAndGoesInReverse)
{
    StepLog steps;
    {
        EngineServices services(&steps);
        services.StartAll({});
        // A service asked for again is left as it is.
        services.Start({EngineService::Sounds}, {});
        // An assertion, not an expectation, since the next check dereferences the instance.
        ASSERT_NE(vyk::AnimationSystem::Instance(), nullptr);
        EXPECT_NE(dynamic_cast<const GameAnimationManager*>(&vyk::AnimationSystem::Instance()->GetLookup()), nullptr)
            << "the animation system numbers the game's functions";
        EXPECT_NE(vyk::ScriptManager::Instance(), nullptr);
        EXPECT_NE(vyk::StaticLightingFiles::Instance(), nullptr);
        EXPECT_TRUE(services.IsRunning(EngineService::Movies));
        EXPECT_EQ(vyk::MoviePlayer::Instance(), nullptr) << "the front end makes the player";
    }
    Names all;
    // The expected order is the enum's own, from 0 up to Count, so moving an enumerator moves its
    // place in the start order. Equality with this list also shows that the second request for
    // Sounds logged no second start.
    for (int32_t i = 0; i < int32_t(EngineService::Count); ++i)
        all.push_back(EngineServices::Name(EngineService(i)));
    EXPECT_EQ(steps.started, all);
    EXPECT_EQ(steps.stopped, Reversed(all));
    EXPECT_EQ(vyk::AnimationSystem::Instance(), nullptr);
    EXPECT_EQ(vyk::StaticLightingFiles::Instance(), nullptr);
    EXPECT_EQ(vyk::SymbolManager::Instance(), nullptr);
}

// The lower modules' table is the whole table's part: each of its services starts and stops the same way,
// and the whole table has every service.
TEST(EngineServicesTest, TheLowerModulesTableIsPartOfTheWholeOne)
{
    const EngineServiceTable& all = AllEngineServices();
    const EngineServiceTable& lower = LowerEngineServices();
    int32_t lowerCount = 0;
    for (int32_t i = 0; i < int32_t(EngineService::Count); ++i) {
        SCOPED_TRACE(EngineServices::Name(EngineService(i)));
        EXPECT_NE(all[i].start, nullptr);
        EXPECT_NE(all[i].stop, nullptr);
        // A service missing from the lower table has neither function; one without the other fails
        // here.
        EXPECT_EQ(lower[i].start == nullptr, lower[i].stop == nullptr);
        if (lower[i].start) {
            ++lowerCount;
            EXPECT_EQ(lower[i].start, all[i].start);
            EXPECT_EQ(lower[i].stop, all[i].stop);
        }
    }
    // The exact size of the lower table: adding or removing a service there means changing this
    // number.
    EXPECT_EQ(lowerCount, 12);
}

// The player the front end made over its host and settings goes with the list, before the sound back end
// whose mixer its host plays through.
TEST(EngineServicesTest, AMoviePlayerMadeDuringPlayEndsWithTheList)
{
    StepLog steps;
    {
        EngineScope engine({EngineService::Movies, EngineService::SoundBackend}, {}, &steps);
        NoMovieHost host;
        PcSettings settings = PcSettings::Defaults();
        ASSERT_NE(vyk::CreateMoviePlayer(host, settings), nullptr);
    }
    // Movies is asked for first, yet its player stops first, so the order follows the list and not
    // the request. The exact match also shows that these two bring in no other service.
    EXPECT_EQ(steps.stopped, (Names{"MoviePlayer", "SndBackend"}));
    EXPECT_EQ(vyk::MoviePlayer::Instance(), nullptr);
}

TEST(EngineServicesTest, TheEffectSystemComesUpWithItsParticleFactoryAndAnswersTheAnimationsFinder)
{
    {
        // Only Effects is asked for, but the animation system is used below, so Effects has to
        // bring it up as well.
        EngineScope engine({EngineService::Effects});
        vyk::EffectManager* effects = vyk::EffectManager::Instance();
        ASSERT_NE(effects, nullptr);
        ASSERT_NE(vyk::ParticleManager::Instance(), nullptr);
        const vyk::AnimationSystem::EffectFinder finder = vyk::AnimationSystem::Instance()->GetEffectFinder();
        ASSERT_NE(finder, nullptr);
        EXPECT_FALSE(finder(vyk::Symbol::FromText("nothing"))) << "no file, no effect";
    }
    EXPECT_EQ(vyk::EffectManager::Instance(), nullptr);
    EXPECT_EQ(vyk::ParticleManager::Instance(), nullptr);
}

} // namespace
