/*
 * These tests follow an effect creature, with an optional sound, through the slot that spawns it
 * at a bone of its owner and later lets it go. Start spawns and links the effect, Stop asks the
 * effect's script to end, and Poll drops the effect once that script has finished. Starting again
 * or destroying the slot lets go of the effect without waiting. A recording behaviour and a
 * recording sound show what the slot did, and deletion is checked as scheduled, since the creature
 * itself goes only when the tick deletes it.
 */
#include "game/messages/ZR2CreatureBehavior.h"
#include "game/player/state/EffectCreatureSlot.h"
#include "game/player/tests/EffectScripts.h"
#include "game/player/tests/PlayerCreatureFixture.h"
#include "tests/support/EngineScope.h"
#include "vykScene/creature/CreatureScript.h"
#include "vykScript/runtime/ScriptObject.h"
#include "vykSound/core/Sound.h"
#include "vykSound/core/SoundInst.h"
#include "vykSound/core/SoundManager.h"
#include "vykSound/tests/SfxSound.h"

#include <optional>
#include <string>
#include <vector>

namespace {

using vyk::Vec3;

// The effect creatures' behaviour: it keeps the creatures it was linked to.
class LinkRecorder final : public ZR2CreatureBehavior {
public:
    // Only link messages of kind 1 are kept, yet the others are answered as handled too.
    bool HandleLink(LinkMsg& msg) override
    {
        if (msg.link == 1)
            linkedTo.push_back(msg.holder);
        return true;
    }

    std::vector<Creature*> linkedTo;
};

// A sound in the "sfx" group whose instances keep whether they play and whether they are gone.
class EffectSound final : public SfxSound {
public:
    // An instance writes what happens to it into the sound it came from, so a test can still read
    // the result after the instance is gone. The sound must therefore outlive its instances.
    class Instance final : public vyk::SoundInst {
    public:
        explicit Instance(EffectSound* sound) : SoundInst(false), m_sound(sound) {}
        ~Instance() override { m_sound->destroyed = true; }

        void OnChange(vyk::SoundChange, const vyk::SoundParams&) override {}
        // The instance was made with new and frees itself, so its pointer is dead after this call.
        void Destroy() override { delete this; }
        vyk::Sound* GetSound() override { return m_sound; }
        void Start() override { m_sound->playing = true; }
        void Stop() override { m_sound->playing = false; }
        bool IsPlaying() override { return m_sound->playing; }

    private:
        EffectSound* m_sound;
    };

    explicit EffectSound(const char* name) : SfxSound(name) {}
    vyk::SoundInst* NewInstance() override { return new Instance(this); }

    // Both switches belong to the sound and not to one instance, which is enough here because the
    // test starts the sound once.
    bool playing = false;
    bool destroyed = false;
};

class EffectCreatureSlotTest : public PlayerCreatureFixture {
protected:
    // The behaviour is registered under its name and the "spark" factory names it, so each effect
    // spawned from that class carries a LinkRecorder.
    EffectCreatureSlotTest()
    {
        behaviors->Register("recordlinks", vyk::CreateBehaviorOf<LinkRecorder>);
        new CreatureFactory(vyk::String::FromText("spark"), nullptr, nullptr, vyk::String::FromText("recordlinks"),
                            nullptr, vyk::String(), vyk::String(), {}, nullptr, {});
        AddClass("thing");
        // The owner stands off the origin and is turned by 1.5, so an effect left at default
        // values would fail the position and rotation checks.
        owner = SpawnCreatureScaled(vyk::String::FromText("thing"), Vec3{10, 20, 30}, Vec3{0, 0, 1.5f},
                                    Vec3{1, 1, 1}, nullptr, vyk::String::FromText("malrek"));
        owner->RebuildTransform();
        slot.emplace(owner);
    }
    // Letting go of an effect schedules its deletion, so the slot is emptied while the base
    // fixture's tick still exists.
    ~EffectCreatureSlotTest() override { slot.reset(); }

    void Start() { slot->Start(vyk::String::FromText("spark"), vyk::String(), 16); }

    Creature* owner = nullptr;
    std::optional<EffectCreatureSlot> slot;
};

TEST_F(EffectCreatureSlotTest, TheEffectStandsOnTheOwnersBoneLinkedToTheOwner)
{
    EXPECT_EQ(slot->Effect(), nullptr);
    EXPECT_FALSE(slot->IsActive());
    Start();
    Creature* effect = slot->Effect();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->Name(), "birthed Malrek effect");
    const Vec3 bone = owner->GetBonePosition(16, false);
    EXPECT_EQ(effect->Position().x, bone.x);
    EXPECT_EQ(effect->Position().y, bone.y);
    EXPECT_EQ(effect->Position().z, bone.z);
    EXPECT_EQ(effect->Rotation().z, 1.5f);
    EXPECT_EQ(static_cast<LinkRecorder*>(effect->TopBehavior())->linkedTo, (std::vector<Creature*>{owner}));
    EXPECT_EQ(slot->Bone(), 16);
    EXPECT_EQ(slot->ClassName(), "spark");
    // An effect creature alone does not make the slot active; that takes a script on the effect.
    EXPECT_FALSE(slot->IsActive()) << "no script yet";

    // Starting again lets the first effect go.
    Start();
    // The first effect is only scheduled for deletion and still occupies its memory, so the new
    // one cannot have the same address.
    EXPECT_NE(slot->Effect(), effect);
    EXPECT_TRUE(IsScheduledForDeletion(effect));
    // A class without a factory leaves the slot empty.
    Creature* second = slot->Effect();
    // The previous effect is let go even though the new class yields nothing, so a failed start
    // never leaves the old effect in place.
    slot->Start(vyk::String::FromText("nothing"), vyk::String(), 16);
    EXPECT_EQ(slot->Effect(), nullptr);
    EXPECT_TRUE(IsScheduledForDeletion(second));
    slot->Stop();
    slot->Poll();
    EXPECT_FALSE(slot->IsStopping());
}

TEST_F(EffectCreatureSlotTest, StopAsksTheScriptAndPollDeletesTheEffectOnceTheScriptHasEnded)
{
    Start();
    Creature* effect = slot->Effect();
    // The raw pointer is kept so that the test can end the script by hand after the effect has
    // taken it.
    auto* script = new EndingScript;
    effect->AssignScript(script);
    EXPECT_TRUE(slot->IsActive());
    EXPECT_FALSE(slot->IsStopping());
    // Before Stop a Poll leaves a running effect alone. After Stop it still waits until the script
    // reports that it has finished.
    slot->Poll();
    EXPECT_EQ(slot->Effect(), effect) << "still running";
    slot->Stop();
    EXPECT_TRUE(slot->IsStopping());
    EXPECT_EQ(script->askedBy, (std::vector<std::string>{"malrek"}));
    slot->Poll();
    EXPECT_EQ(slot->Effect(), effect);
    script->finished = true;
    slot->Poll();
    // The slot reads empty at once, while the creature stays in the world until the tick deletes
    // it.
    EXPECT_EQ(slot->Effect(), nullptr);
    EXPECT_FALSE(slot->IsActive());
    EXPECT_TRUE(IsScheduledForDeletion(effect));
}

TEST_F(EffectCreatureSlotTest, WithoutAnEffectScriptStopOnlyMarksAndTheEffectStaysUntilTheSlotGoes)
{
    Start();
    Creature* effect = slot->Effect();
    slot->Stop();
    EXPECT_FALSE(slot->IsStopping()) << "no script object";
    // This script can be marked as stopping but gives Poll no end to wait for, so only the slot's
    // own destruction lets the effect go.
    effect->AssignScript(new PlainScript);
    slot->Stop();
    EXPECT_TRUE(slot->IsStopping());
    slot->Poll();
    EXPECT_EQ(slot->Effect(), effect);
    EXPECT_FALSE(IsScheduledForDeletion(effect));
    slot.reset();
    EXPECT_TRUE(IsScheduledForDeletion(effect));
}

TEST_F(EffectCreatureSlotTest, TheSoundPlaysWithTheEffectUntilStopAndGoesWithTheSlot)
{
    EngineSettings settings;
    settings.audioOutput = vyk::AudioOutputKind::Offline;
    EngineScope engine({EngineService::Sounds}, settings);
    vyk::RefCountPtr<EffectSound> hum(new EffectSound("hum"));
    slot->Start(vyk::String::FromText("spark"), vyk::String::FromText("hum"), 16);
    EXPECT_EQ(slot->SoundName(), "hum");
    EXPECT_TRUE(hum->playing);
    slot->Stop();
    EXPECT_FALSE(hum->playing) << "stopped without a script";
    EXPECT_FALSE(hum->destroyed);
    // The slot is a fixture member and would outlive this test's local engine, so it releases its
    // sound instance while the sound service still runs.
    slot.reset();
    EXPECT_TRUE(hum->destroyed);
}

TEST_F(EffectCreatureSlotTest, AnEffectDeletedMeanwhileReadsAsNone)
{
    Start();
    Creature* effect = slot->Effect();
    effect->AssignScript(new EndingScript);
    // The effect is deleted behind the slot's back. The slot must notice that it is gone, and Stop
    // and Poll must then do nothing.
    tick->ScheduleCreatureForDeletion(effect);
    tick->DeleteScheduledCreatures();
    EXPECT_EQ(slot->Effect(), nullptr);
    EXPECT_FALSE(slot->IsActive());
    slot->Stop();
    slot->Poll();
    EXPECT_FALSE(slot->IsStopping());
}

} // namespace
