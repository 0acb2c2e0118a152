#include "game/core/EngineServices.h"

#include "tests/support/EngineScope.h"
#include "vykAnim/system/AnimationSystem.h"
#include "vykScript/core/ScriptManager.h"
#include "vykSound/core/SoundManager.h"
#include "vykSys/text/SymbolManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// Writes down every step of the list as it is walked.
class StepLog : public EngineStartHook {
public:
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
    StepLog steps;
    {
        EngineScope engine({EngineService::Sounds}, {}, &steps);
        EXPECT_NE(vyk::SoundManager::Instance(), nullptr);
        EXPECT_EQ(vyk::ScriptManager::Instance(), nullptr);
        EXPECT_EQ(vyk::AnimationSystem::Instance(), nullptr);
    }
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
        EXPECT_NE(vyk::AnimationSystem::Instance(), nullptr);
        EXPECT_NE(vyk::ScriptManager::Instance(), nullptr);
    }
    Names all;
    for (int32_t i = 0; i < int32_t(EngineService::Count); ++i)
        all.push_back(EngineServices::Name(EngineService(i)));
    EXPECT_EQ(steps.started, all);
    EXPECT_EQ(steps.stopped, Reversed(all));
    EXPECT_EQ(vyk::AnimationSystem::Instance(), nullptr);
    EXPECT_EQ(vyk::SymbolManager::Instance(), nullptr);
}

} // namespace
