/*
 * Checks how pitch, volume, pan, position, distance and mute set on a group travel down the tree
 * to the sound instances hanging from it, and how that tree is built and taken apart. A typical
 * test takes a group from the fixture, hangs an instance from it, changes a source further up and
 * reads the combined values in the instance's heard record. An instance's own settings stay apart
 * from those values, so a stored volume can differ from the audible one. Other tests resolve group
 * paths, delete a group, or let PlayAt or a sound definition choose the group.
 */
#include "vykSound/core/SoundSource.h"

#include "vykSound/core/Sound.h"
#include "vykSound/music/MusicSequencer.h"
#include "vykSound/music/MusicSoundGroup.h"
#include "vykSound/tests/SoundFixture.h"

#include <gtest/gtest.h>

namespace {

using vyk::SoundChange;
using vyk::SoundGroup;

// Owns what Instance() makes. A second call replaces the sound held here, while the instances add
// up until TearDown; instances made any other way must be removed by the test itself.
class SoundSourceTest : public SoundFixture {
protected:
    // A new instance of a test sound in the group.
    TestInst* Instance(SoundGroup* group)
    {
        sound = new TestSound(S("thing"));
        auto* instance = static_cast<TestInst*>(sound->CreateInstance(group));
        instances.push_back(instance);
        return instance;
    }
    void TearDown() override
    {
        // The instances go first, then the reference to their sound, and the fixture's own
        // teardown last, so that they do not outlive what the fixture set up.
        for (TestInst* instance : instances)
            delete instance;
        sound.Release();
        SoundFixture::TearDown();
    }

    vyk::RefCountPtr<vyk::Sound> sound;
    std::vector<TestInst*> instances;
};

TEST_F(SoundSourceTest, SettersCropTheirValues)
{
    // Pointers to members let one loop pair each setter with its getter.
    struct Case {
        void (vyk::SoundSource::*set)(float);
        float (vyk::SoundSource::*get)() const;
        float given;
        float stored;
    };
    // Pitch is held to -36..36, and the other rows show volume stopping at 0 and 1, pan at -1 and
    // reverb at 1. A value inside the range comes back as given, and so does the maximum distance:
    // -5 stays -5.
    const Case cases[] = {
        {&vyk::SoundSource::SetPitch, &vyk::SoundSource::Pitch, 50.0f, 36.0f},
        {&vyk::SoundSource::SetPitch, &vyk::SoundSource::Pitch, -40.0f, -36.0f},
        {&vyk::SoundSource::SetPitch, &vyk::SoundSource::Pitch, 12.5f, 12.5f},
        {&vyk::SoundSource::SetVolume, &vyk::SoundSource::Volume, 1.5f, 1.0f},
        {&vyk::SoundSource::SetVolume, &vyk::SoundSource::Volume, -0.5f, 0.0f},
        {&vyk::SoundSource::SetPan, &vyk::SoundSource::Pan, -2.0f, -1.0f},
        {&vyk::SoundSource::SetPan, &vyk::SoundSource::Pan, 0.25f, 0.25f},
        {&vyk::SoundSource::SetReverb, &vyk::SoundSource::Reverb, 3.0f, 1.0f},
        {&vyk::SoundSource::SetMaxDistance, &vyk::SoundSource::MaxDistance, -5.0f, -5.0f},
    };
    SoundGroup group(S("g"));
    for (const Case& c : cases) {
        (group.*c.set)(c.given);
        EXPECT_EQ((group.*c.get)(), c.stored) << c.given;
    }
}

TEST_F(SoundSourceTest, AGroupCombinesEachKindWithItsParentsRecord)
{
    // The instance hangs two levels below the parent, so the values expected below need both
    // groups' settings to arrive.
    SoundGroup* parent = Group("parent");
    SoundGroup* child = Group("child");
    parent->AddChild(child);
    TestInst* instance = Instance(child);
    parent->SetPitch(30.0f);
    child->SetPitch(30.0f);
    parent->SetVolume(0.5f);
    child->SetVolume(0.5f);
    parent->SetPan(0.75f);
    child->SetPan(0.5f);
    parent->SetPosition({1.0f, 2.0f, 3.0f});
    child->SetPosition({10.0f, 0.0f, 0.0f});
    parent->SetMaxDistance(100.0f);
    child->SetMaxDistance(50.0f);
    child->SetReverb(0.25f);

    // Volumes multiply and the rest add up, with the result cropped again: pitch 30 + 30 = 60
    // becomes 36, volume is 0.5 * 0.5 = 0.25, pan 0.75 + 0.5 = 1.25 becomes 1, x is 1 + 10 = 11
    // and the distance 100 + 50 = 150.
    EXPECT_EQ(instance->heard.pitch, 36.0f);
    EXPECT_EQ(instance->heard.volume, 0.25f);
    EXPECT_EQ(instance->heard.pan, 1.0f);
    EXPECT_EQ(instance->heard.position, (vyk::Vec3{11.0f, 2.0f, 3.0f}));
    EXPECT_EQ(instance->heard.maxDistance, 150.0f);
    // Reverb is not combined: the group's record keeps 1, and the change still reaches the children.
    EXPECT_EQ(instance->heard.reverb, 1.0f);
    EXPECT_EQ(instance->Count(SoundChange::Reverb), 1);
    // Joining the group comes before the setters, so the first change recorded is the one that
    // covers every kind.
    EXPECT_EQ(instance->changes.front(), SoundChange::All);
}

TEST_F(SoundSourceTest, MutingMainSilencesEverythingBelowItUntilItIsUnmuted)
{
    TestInst* effect = Instance(Group("sfx"));
    TestInst* local = Instance(Group("music/midi/local"));
    effect->SetVolume(0.5f);
    manager->MainGroup()->SetMuted(true);
    EXPECT_EQ(effect->HeardVolume(), 0.0f);
    EXPECT_EQ(local->HeardVolume(), 0.0f);
    EXPECT_EQ(MUSIC_GetVolume(), 0.0f);
    // The mute leaves the instance's own volume alone, which is why unmuting can bring 0.5 back
    // below.
    EXPECT_EQ(effect->Volume(), 0.5f);

    manager->MainGroup()->SetMuted(false);
    EXPECT_EQ(effect->HeardVolume(), 0.5f);
    EXPECT_EQ(MUSIC_GetVolume(), 1.0f);
    Group("music")->SetVolume(0.25f);
    // The music volume follows its group as well as main: 1 from main times 0.25.
    EXPECT_EQ(MUSIC_GetVolume(), 0.25f);
}

TEST_F(SoundSourceTest, TheManagersGroupsFormTheirTree)
{
    SoundGroup* main = manager->MainGroup();
    EXPECT_EQ(main->Parent(), nullptr);
    for (const char* child : {"sfx", "vo", "menu", "music"})
        EXPECT_EQ(Group(child)->Parent(), main) << child;
    EXPECT_EQ(Group("music/midi")->Parent(), Group("music"));
    SoundGroup* local = Group("music/midi/local");
    EXPECT_EQ(local->Parent(), Group("music/midi"));
    // This path belongs to an object of a derived type, so the lookup has to give back that object
    // and not a plain group.
    EXPECT_NE(dynamic_cast<vyk::MusicSoundGroup*>(local), nullptr);
    // Contains looks further than direct children: local is three levels below main.
    EXPECT_TRUE(main->Contains(local));
    EXPECT_FALSE(Group("sfx")->Contains(local));
}

TEST_F(SoundSourceTest, AGroupPathHangsEachGroupBelowItsPrefixAndTheRootBelowMain)
{
    LogCapture log;
    SoundGroup* wind = nullptr;
    // One call provides the whole chain, with a group for each prefix of the path.
    ASSERT_TRUE(vyk::ResolveGroup(wind, S("fx/ambience/wind")));
    EXPECT_EQ(wind, Group("fx/ambience/wind"));
    EXPECT_EQ(wind->Parent(), Group("fx/ambience"));
    EXPECT_EQ(Group("fx/ambience")->Parent(), Group("fx"));
    // Put under "main", so that the master mute reaches it.
    EXPECT_EQ(Group("fx")->Parent(), manager->MainGroup());
    // The message names the function, the path asked for, the root that had no place and the group
    // it was put under.
    EXPECT_TRUE(log.Has({"ResolveGroup", "'fx/ambience/wind'", "'fx'", "\"main\""})) << log.All();
    TestInst* instance = Instance(wind);
    manager->MainGroup()->SetMuted(true);
    EXPECT_EQ(instance->HeardVolume(), 0.0f);

    // A known path changes nothing and says nothing; a one-part unknown one is put under main.
    log.lines.clear();
    SoundGroup* again = nullptr;
    ASSERT_TRUE(vyk::ResolveGroup(again, S("fx/ambience/wind")));
    // "sfx" already hangs below main, so the new group finds its parent by prefix and nothing is
    // logged.
    SoundGroup* sfxChild = nullptr;
    ASSERT_TRUE(vyk::ResolveGroup(sfxChild, S("sfx/steps")));
    EXPECT_EQ(sfxChild->Parent(), Group("sfx"));
    EXPECT_TRUE(log.lines.empty()) << log.All();
    SoundGroup* lone = nullptr;
    ASSERT_TRUE(vyk::ResolveGroup(lone, S("lone")));
    EXPECT_EQ(lone->Parent(), manager->MainGroup());
    EXPECT_TRUE(log.Has({"'lone'"})) << log.All();
    // "main" itself stays the root.
    SoundGroup* main = nullptr;
    ASSERT_TRUE(vyk::ResolveGroup(main, S("main")));
    EXPECT_EQ(main->Parent(), nullptr);
    SoundGroup* none = nullptr;
    // A default symbol names no group, so there is nothing to resolve.
    EXPECT_FALSE(vyk::ResolveGroup(none, vyk::Symbol()));
}

TEST_F(SoundSourceTest, AGroupThatGoesLeavesItsChildrenWithoutAParent)
{
    // On the heap, so that the test can delete it while its child is still attached.
    SoundGroup* group = new SoundGroup(S("temporary"));
    TestInst* instance = Instance(group);
    manager->MainGroup()->AddChild(group);
    delete group;
    // The instance outlives its group and is deleted in TearDown, so it must not keep a pointer to
    // the group.
    EXPECT_EQ(instance->Parent(), nullptr);
    // The four left are sfx, vo, menu and music: the deleted group has also gone from its parent's
    // children.
    EXPECT_EQ(manager->MainGroup()->Children().Count(), 4);
}

TEST_F(SoundSourceTest, PlayAtSetsTheVolumeOnlyBelowOne)
{
    // At 1 no volume change may be sent, yet Volume() still reads 1; at 0.5 exactly one is
    // expected.
    for (float volume : {1.0f, 0.5f}) {
        vyk::RefCountPtr<vyk::Sound> played(new TestSound(S("placed")));
        played->PlayAt({1.0f, 2.0f, 3.0f}, volume);
        // The instance is taken from the head of the instance list. Each pass destroys its own at
        // the end, so the second pass finds the new one.
        auto* instance = static_cast<TestInst*>(vyk::SoundInst::First());
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(instance->Count(SoundChange::Volume), volume < 1.0f ? 1 : 0);
        EXPECT_EQ(instance->Volume(), volume);
        EXPECT_TRUE(instance->IsPositional());
        EXPECT_TRUE(instance->playing);
        EXPECT_EQ(instance->Parent(), Group("sfx"));
        // The flags are compared as a whole, so an additional flag fails the test too.
        EXPECT_EQ(instance->Flags(), vyk::SoundInst::kUpdates | vyk::SoundInst::kHandedOver);
        instance->Destroy();
    }
}

TEST_F(SoundSourceTest, ASoundJoinsTheGroupItsDefinitionNames)
{
    Define("menu/click", "KeywordTable { string type = test; string group = \"menu\"; }");
    vyk::RefCountPtr<vyk::Sound> click = manager->GetSound(S("menu/click"));
    ASSERT_NE(click.Get(), nullptr);
    EXPECT_STREQ(click->GroupPath().CText(), "menu");
    // No group is passed, so the parent can only come from the definition.
    TestInst* instance = static_cast<TestInst*>(click->CreateInstance());
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->Parent(), Group("menu"));
    EXPECT_FALSE(instance->playing);
    // This instance is not in the fixture's list, so it is deleted here, while click still holds
    // the sound.
    delete instance;
}

} // namespace
