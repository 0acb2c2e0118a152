/*
 * Plays script sounds and sound groups through their natives against an offline audio output, with
 * a stub sound that counts its starts and a behaviour that records announced voice-overs. A sound
 * variable holds a counted object that owns a playing instance, its ramps and the creature it
 * follows. Play and timed ramps put sequences into the script manager's free-running set, which
 * its Update advances, while the waiting natives hand their sequence to the caller instead. Many
 * checks therefore compare SequenceCount before and after an update. A group variable holds the
 * sound manager's own group of that name.
 */
#include "game/script/natives/SoundTypes.h"

#include "tests/support/CreatureServices.h"
#include "tests/support/EngineScope.h"
#include "vykScene/behavior/CreatureBehavior.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScript/core/ScriptManager.h"
#include "vykSound/core/Sound.h"
#include "vykSound/core/SoundInst.h"
#include "vykSound/core/SoundManager.h"
#include "vykSound/core/SoundSource.h"
#include "vykSound/stream/StrStream.h"
#include "vykFile/tables/KeywordTable.h"
#include "vykSys/math/Matrix.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

// Named, not anonymous: the tests of this folder build as one unit.
namespace soundtypestest {

using vyk::ScriptWord;

// An instance that plays from Start until Stop, speaking the line given. It takes per-frame updates, which
// puts it on the instance list that a group's pause walks.
class PlainInst final : public vyk::SoundInst {
public:
    // The counter belongs to the sound, so starts add up there however the instance comes and
    // goes.
    PlainInst(vyk::Sound* sound, int32_t* starts) : SoundInst(true), m_sound(sound), m_starts(starts) {}
    void OnChange(vyk::SoundChange, const vyk::SoundParams&) override {}
    void Destroy() override { delete this; }
    vyk::Sound* GetSound() override { return m_sound; }
    void Start() override
    {
        ++*m_starts;
        m_playing = true;
    }
    void Stop() override { m_playing = false; }
    bool IsPlaying() override { return m_playing; }
    vyk::LipStreamInst* GetLipStream() override { return line; }

    // Borrowed: a test that sets it must clear it before the line goes out of scope.
    vyk::LipStreamInst* line = nullptr;

private:
    vyk::Sound* m_sound;
    int32_t* m_starts;
    bool m_playing = false;
};

class PlainSound final : public vyk::Sound {
public:
    explicit PlainSound(const char* name) : Sound(vyk::Symbol::FromText(name))
    {
        // Naming the group "sfx" here is what lets the group test reach this sound's instance by
        // pausing that group.
        vyk::KeywordTable definition;
        definition.SetSymbol(vyk::Symbol::FromText("group"), vyk::Symbol::FromText("sfx"));
        ReadDefinition(definition);
    }
    bool LoadData() override { return true; }
    vyk::SoundInst* NewInstance() override { return new PlainInst(this, &starts); }

    int32_t starts = 0;
};

// Keeps the sounds announced to its creature as voice-overs.
class VoiceRecorder final : public vyk::CreatureBehavior {
public:
    bool HandleVoiceOverBegins(vyk::VoiceOverBeginsMsg& msg) override
    {
        voices.push_back(msg.sound);
        return true;
    }
    std::vector<vyk::SoundInst*> voices;
};

class SoundTypesTest : public ::testing::Test, public vyktest::CreatureServices {
protected:
    // The engine comes up with scripts and sounds in the constructor, so SetUp finds the script
    // manager already there.
    SoundTypesTest() : engine({EngineService::Scripts, EngineService::Sounds}, Offline()) {}
    void SetUp() override
    {
        scripts = vyk::ScriptManager::Instance();
        ASSERT_NE(scripts, nullptr);
        // Sounds join the manager's registry, so this one comes after the manager.
        sound = new PlainSound("menu/confirm");
        NamedWord(soundType, "menu/confirm", &slot);
    }
    void TearDown() override
    {
        // The sequences end with the sound; those still running end with the update.
        NTsound::Stop({&slot});
        // The long step of 100 seconds outlasts the ramps the tests start, so the count of 0 below
        // shows that nothing was left running.
        scripts->Update(100.0f);
        EXPECT_EQ(scripts->SequenceCount(), 0);
        soundType.DestroyValue(&slot);
        tick->ClearAllCreatures();
        sound.Release();
    }

    static EngineSettings Offline()
    {
        EngineSettings settings;
        settings.audioOutput = vyk::AudioOutputKind::Offline;
        return settings;
    }
    // A variable of the type made from the declaration "$name".
    template <typename Type>
    static void NamedWord(Type& type, const char* name, ScriptWord* into)
    {
        // The constant is only a stage between the text and the variable: it is parsed, used as
        // the initial value and then freed, so the variable must not depend on it. The length
        // passed counts the terminating zero.
        ScriptWord constant = 0;
        ASSERT_TRUE(type.ParseInitializer(reinterpret_cast<const uint8_t*>(name), uint32_t(std::strlen(name) + 1),
                                          constant));
        type.CreateValue(into, constant);
        type.FreeValue(constant);
    }
    SoundObject* Object() { return vyk::LoadScriptPointer<SoundObject>(&slot); }
    // The cast holds because the fixture's one sound, a PlainSound, makes nothing but PlainInst.
    PlainInst* Instance() { return static_cast<PlainInst*>(Object()->PlayingInstance()); }
    Creature* MakeAt(const vyk::Vec3& at, int32_t kind = vyk::Matrix::kAffine)
    {
        const vyk::String name = vyk::String::FromText("walker");
        CreatureCreateInfo info;
        info.name = &name;
        auto* creature = ::new (vyk::AllocKind::Creature) Creature(info);
        vyk::Matrix placed;
        placed.SetEulerTranslation({0.0f, 0.0f, 0.0f}, at);
        // Set after the placement, so that the kind asked for is the one the creature gets,
        // whatever the placement call left there.
        placed.kind = kind;
        creature->SetTransform(placed);
        return creature;
    }

    // Declared before the other members and so destroyed after them: the sound and the types go
    // while the engine is still up.
    EngineScope engine;
    vyk::ScriptManager* scripts = nullptr;
    vyk::RefCountPtr<PlainSound> sound;
    NTsound soundType;
    NTsoundgroup groupType;
    ScriptWord slot = 0;
};

TEST_F(SoundTypesTest, ASoundIsMadeOnlyForALoadedDefinitionAndAGroupWheneverNamed)
{
    ASSERT_NE(Object(), nullptr);
    ASSERT_NE(Instance(), nullptr);
    EXPECT_FALSE(Instance()->IsPlaying());

    ScriptWord missing = 0;
    // The name parses, but no sound is registered under it, so the variable stays 0 and there is
    // no object to destroy.
    NamedWord(soundType, "menu/absent", &missing);
    EXPECT_EQ(missing, 0u);
    ScriptWord none = 0;
    soundType.CreateValue(&none, 0);
    EXPECT_EQ(none, 0u);

    ScriptWord group = 0;
    NamedWord(groupType, "stingers", &group);
    EXPECT_EQ(reinterpret_cast<vyk::SoundGroup*>(group),
              vyk::SoundManager::Instance()->GetGroup(vyk::Symbol::FromText("stingers")));

    // A counted assignment: the second variable keeps the object when the first goes.
    ScriptWord other = 0;
    soundType.AssignValue(&other, slot);
    // The fixture's slot is 0 from here on, so TearDown also runs its Stop and DestroyValue on an
    // empty variable.
    soundType.DestroyValue(&slot);
    EXPECT_EQ(slot, 0u);
    ASSERT_NE(vyk::LoadScriptPointer<SoundObject>(&other), nullptr);
    EXPECT_NE(vyk::LoadScriptPointer<SoundObject>(&other)->PlayingInstance(), nullptr);
    soundType.DestroyValue(&other);
}

TEST_F(SoundTypesTest, PlayStartsOnceWithOneSequenceAndPlayAndWaitWaitsForTheEnd)
{
    NTsound::Play({&slot});
    EXPECT_EQ(sound->starts, 1);
    // The one sequence belongs to the playing sound; a second Play must neither start the instance
    // nor add another.
    EXPECT_EQ(scripts->SequenceCount(), 1);
    EXPECT_TRUE(NTsound::IsPlaying({&slot}));

    NTsound::Play({&slot});
    EXPECT_EQ(sound->starts, 1) << "already playing: nothing starts";
    EXPECT_EQ(scripts->SequenceCount(), 1);

    // The sound is already playing, so this only adds a wait: starts stays at 1.
    vyk::Sequence* wait = NTsound::PlayAndWait({&slot});
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(sound->starts, 1);
    EXPECT_TRUE(wait->IsRunning());
    NTsound::Stop({&slot});
    EXPECT_FALSE(wait->IsRunning()) << "the wait ends with the sound";
    // The wait was handed to the caller, so the test ends it itself; the update below then clears
    // the sequence that Play left in the free-running set.
    wait->Stop();
    scripts->Update(0.1f);
    EXPECT_EQ(scripts->SequenceCount(), 0);

    // A stopped sound plays again.
    wait = NTsound::PlayAndWait({&slot});
    EXPECT_EQ(sound->starts, 2);
    wait->Stop();
}

TEST_F(SoundTypesTest, RampsOverTimeRunAndImmediateChangesSetAtOnceClamped)
{
    struct Case {
        SoundRampValue value;
        float target;
        float expected;
        float (*get)(NTsound::Slot);
    };
    // Targets beyond a range stop at its edge: volume 3 becomes 1, pan -4 becomes -1 and pitch 50
    // becomes 36. Volume 0.5 and distance 900 are kept as given.
    const Case cases[] = {
        {SoundRampValue::Volume, 0.5f, 0.5f, &NTsound::GetVolume},
        {SoundRampValue::Volume, 3.0f, 1.0f, &NTsound::GetVolume},
        {SoundRampValue::Pan, -4.0f, -1.0f, &NTsound::GetPan},
        {SoundRampValue::Pitch, 50.0f, 36.0f, &NTsound::GetPitch},
        {SoundRampValue::MaxDistance, 900.0f, 900.0f, &NTsound::GetMaxDistance},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NTsound::Ramp({&slot}, c.value, c.target, 0.0f), nullptr) << "no wait for an immediate change";
        EXPECT_EQ(c.get({&slot}), c.expected) << int(c.value);
    }

    NTsound::SetVolume({&slot}, 1.0f, 0.0f);
    // Going from 1.0 to 0.5 over 2 seconds loses 0.25 a second, so the volume reads 0.75 after the
    // first update and 0.5 after the second.
    NTsound::SetVolume({&slot}, 0.5f, 2.0f);
    EXPECT_EQ(NTsound::GetVolume({&slot}), 1.0f) << "the ramp moves it, not the native";
    EXPECT_EQ(scripts->SequenceCount(), 1);
    EXPECT_EQ(Object()->Ramps().Count(), 1);
    scripts->Update(1.0f);
    EXPECT_FLOAT_EQ(NTsound::GetVolume({&slot}), 0.75f);
    scripts->Update(1.0f);
    EXPECT_FLOAT_EQ(NTsound::GetVolume({&slot}), 0.5f);
    // The sequence and the ramp's entry are checked after one more update, once the 2 seconds have
    // passed.
    scripts->Update(0.1f);
    EXPECT_EQ(scripts->SequenceCount(), 0);
    EXPECT_EQ(Object()->Ramps().Count(), 0);
}

TEST_F(SoundTypesTest, ADestroyedSoundEndsItsRampsAndLeavesTheFreeRunningSet)
{
    NTsound::SetPitch({&slot}, 12.0f, 2.0f);
    // Ramp returns its sequence for the caller to wait on, while SetPitch lets its own run free.
    // That is why the object lists two ramps but the script manager counts one sequence.
    vyk::Sequence* waited = NTsound::Ramp({&slot}, SoundRampValue::Pan, 1.0f, 3.0f);
    ASSERT_NE(waited, nullptr);
    EXPECT_EQ(Object()->Ramps().Count(), 2);
    EXPECT_EQ(scripts->SequenceCount(), 1);
    soundType.DestroyValue(&slot);
    EXPECT_EQ(scripts->SequenceCount(), 0);
    // The object is gone by now; an update must not reach it through a ramp that is still listed.
    scripts->Update(0.5f);
}

TEST_F(SoundTypesTest, NullValuesGiveTheDefaultsAndDoNothing)
{
    ScriptWord empty = 0;
    // This slot points to a variable that holds 0. Getters answer with neutral values, volume 1
    // and the rest 0, and no call may leave a sequence behind.
    const NTsound::Slot none{&empty};
    EXPECT_EQ(NTsound::GetVolume(none), 1.0f);
    EXPECT_EQ(NTsound::GetPan(none), 0.0f);
    EXPECT_EQ(NTsound::GetPitch(none), 0.0f);
    EXPECT_EQ(NTsound::GetMaxDistance(none), 0.0f);
    EXPECT_FALSE(NTsound::IsPlaying(none));
    EXPECT_EQ(NTsound::PlayAndWait(none), nullptr);
    NTsound::Play(none);
    NTsound::PlayCopy(none);
    NTsound::SetVolume(none, 0.5f, 1.0f);
    NTsound::AttachTo(none, nullptr);
    // The reverse case: a real sound given no creature to attach to.
    NTsound::AttachTo({&slot}, nullptr);
    EXPECT_EQ(scripts->SequenceCount(), 0);

    const NTsoundgroup::Slot noGroup{&empty};
    EXPECT_EQ(NTsoundgroup::GetVolume(noGroup), 1.0f);
    EXPECT_EQ(NTsoundgroup::GetPitch(noGroup), 0.0f);
    EXPECT_FALSE(NTsoundgroup::IsMuted(noGroup));
    EXPECT_FALSE(NTsoundgroup::IsPaused(noGroup));
    NTsoundgroup::SetPaused(noGroup, true);
    NTsoundgroup::SetVolume(noGroup, 0.5f, 1.0f);
    EXPECT_EQ(scripts->SequenceCount(), 0);
}

TEST_F(SoundTypesTest, AGroupPausesItsPlayingInstancesAndRampsFreeRunning)
{
    ScriptWord group = 0;
    NamedWord(groupType, "sfx", &group);
    ASSERT_NE(group, 0u);
    NTsound::Play({&slot});
    NTsoundgroup::SetPaused({&group}, true);
    EXPECT_TRUE(NTsoundgroup::IsPaused({&group}));
    // The pause reaches the instance because it is playing and its sound was defined in "sfx".
    EXPECT_TRUE(Instance()->IsPaused());
    NTsoundgroup::SetPaused({&group}, false);
    EXPECT_FALSE(Instance()->IsPaused());

    NTsoundgroup::SetMuted({&group}, true);
    EXPECT_TRUE(NTsoundgroup::IsMuted({&group}));
    NTsoundgroup::SetMuted({&group}, false);

    NTsoundgroup::SetVolume({&group}, 0.8f, 1.0f);
    // One sequence is the playing sound's, the other the group's volume ramp.
    EXPECT_EQ(scripts->SequenceCount(), 2);
    scripts->Update(1.0f);
    EXPECT_FLOAT_EQ(NTsoundgroup::GetVolume({&group}), 0.8f);
    EXPECT_EQ(NTsoundgroup::Ramp({&group}, SoundRampValue::Pitch, -2.0f, 0.0f), nullptr);
    EXPECT_EQ(NTsoundgroup::GetPitch({&group}), -2.0f);
    NTsoundgroup::SetPitch({&group}, 0.0f, 0.0f);
}

TEST_F(SoundTypesTest, ASoundFollowsItsCreatureUntilTheCreatureGoes)
{
    Creature* walker = MakeAt({10.0f, 20.0f, 30.0f});
    Sbasecreaturescript* none = nullptr;
    NTsound::AttachTo({&slot}, none);
    // Follow takes the creature directly, past the script object that AttachTo expects, and places
    // the instance at once: y is 20 before any update.
    Object()->Follow(walker);
    EXPECT_EQ(Instance()->Position().y, 20.0f);

    NTsound::Play({&slot});
    vyk::Matrix moved;
    moved.SetEulerTranslation({0.0f, 0.0f, 0.0f}, {1.0f, 2.0f, 3.0f});
    walker->SetTransform(moved);
    // Moving the creature does not move the sound by itself; this update carries the new position
    // to the playing instance.
    scripts->Update(0.1f);
    EXPECT_EQ(Instance()->Position().x, 1.0f);

    // A transform without a translation reads as the origin.
    EXPECT_EQ(FollowedPosition(MakeAt({5.0f, 5.0f, 5.0f}, vyk::Matrix::kLinear)).x, 0.0f);

    tick->ClearAllCreatures();
    // Removing the creature clears the link, so the next update leaves the instance at its last
    // position, x 1, and does not jump to the origin.
    EXPECT_EQ(Object()->Followed(), nullptr);
    scripts->Update(0.1f);
    EXPECT_EQ(Instance()->Position().x, 1.0f);
    NTsound::PlayCopy({&slot});
}

// Play asks the playing instance whether it speaks a line, playing already or not, and tells the creature the
// sound follows; PlayVoiceOn tells the creature given.
TEST_F(SoundTypesTest, PlayAnnouncesALineTheInstanceSpeaksToTheFollowedCreature)
{
    Creature* walker = MakeAt({});
    auto* recorder = new (vyk::AllocKind::Behaviors) VoiceRecorder;
    walker->SetTopBehavior(recorder);
    recorder->SetCreature(walker);
    Object()->Follow(walker);
    NTsound::Play({&slot});
    EXPECT_TRUE(recorder->voices.empty()) << "a sound without a line";

    vyk::RefCountPtr<vyk::LipStream> voice(new vyk::LipStream(vyk::Symbol::FromText("vo/line")));
    vyk::LipStreamInst line(voice.Get());
    Instance()->line = &line;
    // The instance has been playing since the first Play, so nothing starts, yet the line is
    // announced: the first recorded voice.
    NTsound::Play({&slot});
    Object()->Follow(nullptr);
    // The line is still there but no creature is followed, so this Play adds nothing to the
    // recorder.
    NTsound::Play({&slot});
    ScriptWord target = ScriptWord(walker);
    // The creature is named in the call, so it hears the line although the sound no longer follows
    // it: the second recorded voice.
    NTsound::PlayVoiceOn({&slot}, {&target});
    EXPECT_EQ(recorder->voices, (std::vector<vyk::SoundInst*>{Instance(), Instance()}));
    // The line lives on this test's stack and the instance outlives the test body, so the pointer
    // is cleared before TearDown stops the sound.
    Instance()->line = nullptr;
}

} // namespace soundtypestest
