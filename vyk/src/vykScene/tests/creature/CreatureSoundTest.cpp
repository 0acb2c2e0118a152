/*
 * These tests cover how a creature turns a sound name into a playing instance, and when that
 * instance ends. The fixture starts the sound and script services with offline audio, registers
 * one sound and gives the creature a behaviour that answers questions about names. Fake instances
 * play until they are told otherwise and count their own ends, so interruption and demolition can
 * be seen from outside. The last test leaves creatures aside and checks that a creature class
 * holds on to the sound its script names.
 */
#include "vykScene/creature/Creature.h"

#include "tests/support/CountingNativeType.h"
#include "tests/support/EngineScope.h"
#include "tests/support/ScriptTypeBuilder.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/runtime/Package.h"
#include "vykScript/runtime/ScriptType.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/tests/creature/CreatureFixtures.h"
#include "vykSound/core/Sound.h"
#include "vykSound/core/SoundInst.h"
#include "vykSound/core/SoundManager.h"
#include "vykSound/stream/StrStream.h"
#include "vykSound/tests/SfxSound.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vyk::String;

// Plays until stopped, speaking the line given; counts the instances ended.
class PlainInst final : public vyk::SoundInst {
public:
    explicit PlainInst(vyk::Sound* sound) : SoundInst(false), sound(sound) {}
    void OnChange(vyk::SoundChange, const vyk::SoundParams&) override {}
    // The instance deletes itself here, so a pointer to it is dead afterwards. The count is static
    // for that reason: it can still be read once the instance is gone.
    void Destroy() override
    {
        ++ended;
        delete this;
    }
    vyk::Sound* GetSound() override { return sound.Get(); }
    void Start() override { playing = true; }
    void Stop() override { playing = false; }
    bool IsPlaying() override { return playing; }
    vyk::LipStreamInst* GetLipStream() override { return line; }

    // The instance keeps its definition alive for as long as it exists.
    vyk::RefCountPtr<vyk::Sound> sound;
    bool playing = false;
    // Null means that the sound speaks no line. The instance does not own the line.
    vyk::LipStreamInst* line = nullptr;
    static inline int32_t ended = 0;
};

class PlainSound final : public SfxSound {
public:
    explicit PlainSound(const char* name, vyk::LipStreamInst* line = nullptr) : SfxSound(name), m_line(line) {}
    vyk::SoundInst* NewInstance() override
    {
        auto* instance = new PlainInst(this);
        instance->line = m_line;
        return instance;
    }

private:
    // Passed on to the instances without being owned, so the line has to outlive both the sound
    // and what it has started.
    vyk::LipStreamInst* m_line;
};

// Names the sound "boom" for "alias", and counts the questions.
class NamingBehavior final : public vyk::CreatureBehavior {
public:
    // Returning false leaves the name unanswered, and the creature then plays nothing. Only
    // "alias" gets an answer, and the count goes up either way.
    bool HandleGetSoundName(vyk::GetSoundNameMsg& msg) override
    {
        ++asked;
        if (msg.name != "alias")
            return false;
        msg.answer = String::FromText("boom");
        return true;
    }
    bool HandleVoiceOverBegins(vyk::VoiceOverBeginsMsg& msg) override
    {
        voices.push_back(msg.sound);
        return true;
    }
    int32_t asked = 0;
    std::vector<vyk::SoundInst*> voices;
};

// A creature whose top-level behaviour names sounds, and the sound "boom" registered.
class CreatureSoundTest : public creaturetest::CreatureFixture {
protected:
    // The creature, and any sound it plays, goes here while the services are still up, because the
    // members are destroyed only after this body has run.
    ~CreatureSoundTest() override { Tick().ClearAllCreatures(); }

    CreatureSoundTest()
    {
        boom = vyk::RefCountPtr<vyk::Sound>(new PlainSound("boom"));
        sounds->Add(vyk::Symbol::FromText("boom"), boom.Get());
        creature = Make();
        creature->SetTopBehavior(naming);
        naming->SetCreature(creature);
        // The count is shared by all tests in the process, so it starts again from zero for each.
        PlainInst::ended = 0;
    }

    // Static, because it is called while the members of the fixture are still being initialised.
    static EngineSettings Offline()
    {
        EngineSettings settings;
        settings.audioOutput = vyk::AudioOutputKind::Offline;
        return settings;
    }

    // Declared first, so that the services run before the members below ask for the sound manager
    // and allocate the behaviour. Members are destroyed in reverse, which takes the services down
    // after them.
    EngineScope engine{{EngineService::Sounds, EngineService::Scripts}, Offline()};
    vyk::SoundManager* sounds = vyk::SoundManager::Instance();
    // Handed to the creature in the constructor through SetTopBehavior. The fixture does not
    // delete it.
    NamingBehavior* naming = new (vyk::AllocKind::Behaviors) NamingBehavior;
    vyk::RefCountPtr<vyk::Sound> boom;
    Creature* creature = nullptr;
};

TEST_F(CreatureSoundTest, NamesAreTakenAsTheyStandAfterADollarOrAsTheBehavioursNameThem)
{
    // A dollar is taken off and the rest looked up without asking the behaviour. Other names
    // depend on its answer alone, so "boom" does not play although a sound of that name is
    // registered. An empty name is not even asked about.
    const struct {
        const char* name;
        bool plays;
        int32_t asked;
    } cases[] = {
        {"$boom", true, 0},
        {"alias", true, 1},
        {"boom", false, 1},
        {"$missing", false, 0},
        {"", false, 0},
    };
    for (const auto& test : cases) {
        naming->asked = 0;
        // Restarting ends the sound of the case before even if the new name yields none: after
        // "alias" has played, "boom" leaves the creature without a current sound.
        creature->PlaySound(String::FromText(test.name), true);
        vyk::SoundInst* sound = creature->CurrentSound();
        EXPECT_EQ(sound != nullptr, test.plays) << test.name;
        EXPECT_EQ(naming->asked, test.asked) << test.name;
        if (sound) {
            EXPECT_TRUE(sound->IsPlaying());
            EXPECT_EQ(sound->GetSound(), boom.Get());
        }
    }
}

TEST_F(CreatureSoundTest, APlayingSoundIsInterruptedOnlyOnRestart)
{
    creature->SetPosRot({4, 5, 6}, {});
    creature->PlaySound(String::FromText("$boom"), false);
    vyk::SoundInst* first = creature->CurrentSound();
    ASSERT_NE(first, nullptr);
    // The creature was moved before it played, and the instance has taken over its position.
    EXPECT_EQ(first->Position(), (vyk::Vec3{4, 5, 6}));
    creature->PlaySound(String::FromText("$boom"), false);
    EXPECT_EQ(creature->CurrentSound(), first);
    EXPECT_EQ(PlainInst::ended, 0);
    creature->PlaySound(String::FromText("$boom"), true);
    // The end is counted instead of comparing the new instance with the first. The first has been
    // deleted, and the new one might lie at the same address.
    EXPECT_EQ(PlainInst::ended, 1);
    ASSERT_NE(creature->CurrentSound(), nullptr);
    creature->Demolish();
    EXPECT_EQ(creature->CurrentSound(), nullptr);
    EXPECT_EQ(PlainInst::ended, 2) << "demolition ends the sound";
    delete creature; // off the tick's lists once demolished
}

// The started instance is asked, not its definition: a sound of layers speaks the line of one of them.
TEST_F(CreatureSoundTest, AStartedSoundThatSpeaksALineIsAnnouncedToTheCreature)
{
    // The line lives on the stack of this test, so the creature and its instance have to be gone
    // before the test returns. The demolition at the end sees to that.
    vyk::RefCountPtr<vyk::LipStream> voice(new vyk::LipStream(vyk::Symbol::FromText("vo/line")));
    vyk::LipStreamInst line(voice.Get());
    vyk::RefCountPtr<vyk::Sound> speech(new PlainSound("speech", &line));
    sounds->Add(vyk::Symbol::FromText("speech"), speech.Get());
    creature->PlaySound(String::FromText("$boom"), true);
    EXPECT_TRUE(naming->voices.empty()) << "a sound without a line";
    creature->PlaySound(String::FromText("$speech"), true);
    ASSERT_EQ(naming->voices.size(), 1u);
    // The message carries the started instance, the same one the creature holds as its current
    // sound.
    EXPECT_EQ(naming->voices[0], creature->CurrentSound());
    creature->Demolish();
    delete creature;
}

// Values name the sound of their number: 1 is "boom".
class SoundNameType final : public CountingNativeType {
public:
    SoundNameType() : CountingNativeType("SoundName") {}
    vyk::Symbol ValueName(vyk::ScriptWord value) const override
    {
        // Any number but 1 gives a name this test registers no sound for, so finding "boom" below
        // means that the member's default value of 1 was read.
        return vyk::Symbol::FromText(NumberOf(value) == 1 ? "boom" : "hiss");
    }
};

TEST_F(CreatureSoundTest, TheSoundAClassScriptNamesIsHeldByTheClass)
{
    vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    vyk::RefCountPtr<vyk::Package> creatures(new vyk::Package(scripts->Names().Intern(String::FromText("creatures"))));
    vyk::RefCountPtr<vyk::NativeType> native(new SoundNameType);
    vyk::RefCountPtr<vyk::ScriptType> type =
        ScriptTypeBuilder("batscript").NativeMember("Sound", native.Get(), CountingNativeType::MakeValue(1)).Build();
    // The type has to be in the package before the factory is made, because the factory's
    // constructor looks the script up and takes hold of the sound.
    creatures->AddType(type.Get());
    auto* bat = new CreatureFactory(String::FromText("bat"), nullptr, nullptr, String(), nullptr,
                                    String::FromText("batscript"), String(), {}, nullptr, {});
    ASSERT_EQ(bat->HeldResources().Count(), 1);
    EXPECT_EQ(bat->HeldResources()[0].Get(), boom.Get());
    // The factory is reached through the registry and not deleted directly, so the pointer is not
    // to be used after this.
    RemoveAllCreatureFactories();
}

} // namespace
