/*
 * Puts one player creature in a world where a behaviour can be entered, stepped frame by frame and
 * read back. The fixture's constructor makes the player with an animation instance it keeps hold
 * of, then binds class data, input and health to one shared player state. A test enters a
 * behaviour with Begin and steps it with Frame or EndAnimation; requests to the animation collect
 * in PlayerAnimation, and messages sent to other creatures collect in their Foe. Answers are plain
 * fields, so a test sets them before the frame that will ask. The state must outlive the behaviour
 * running on it, which fixes the order of teardown.
 */
#pragma once

// A player creature with an animation that keeps what the player behaviours ask of it, its input a set of
// channels the test moves, and creatures around it that answer the player's attacks and interactions as
// the test says and write down what they were told.

#include "game/messages/ZR2CreatureBehavior.h"
#include "game/player/lore/MalrekHealth.h"
#include "game/player/state/MalrekState.h"
#include "game/player/state/MalrekTuning.h"
#include "game/player/tests/MalrekClassImage.h"
#include "game/player/tests/PlayerCreatureFixture.h"
#include "tests/support/FakeInput.h"
#include "tests/support/RecordingRenderDevice.h"
#include "vykAnim/system/Animation.h"
#include "vykAnim/tests/FakeAnimationInst.h"
#include "vykScene/message/CommonMsgs.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Plays named states by the test's table, and reports the step result the test sets.
class PlayerAnimation final : public FakeAnimationInst {
public:
    // A name the test did not put in the table gives -1, so a state is missing until the test adds
    // it.
    int32_t FindState(const vyk::Symbol& name) override
    {
        const auto found = named.find(name.CText());
        return found != named.end() ? found->second : -1;
    }
    // Succeeds whether or not the name is in the table: lookups and requests are independent here,
    // and a test checks the request through byName.
    int32_t RequestStateByName(const vyk::Symbol& name, vyk::AnimOwner*, int32_t machine) override
    {
        byName.push_back({name.CText(), machine});
        return 1;
    }
    int32_t RequestStateQuiet(int32_t index, vyk::AnimOwner*, int32_t machine) override
    {
        quiet.push_back({index, machine});
        return 1;
    }
    // Zeroes the caller's time step through the reference, so the whole step counts as used and
    // none is left over to play.
    uint32_t Advance(float& dt, vyk::AnimMotion*, vyk::AnimOwner*) override
    {
        dt = 0.0f;
        // The result stays the same for each later call until the test changes it, which is why
        // EndAnimation puts it back to 0.
        return stepResult;
    }
    // Machine 0's first input (the playback rate the speed attack slows); no other input exists.
    bool GetFuncInputValue(int32_t machine, int32_t input, float* out) override
    {
        // A refused read leaves the caller's value untouched.
        if (machine != 0 || input != 0)
            return false;
        *out = inputValue;
        return true;
    }
    bool SetFuncInputValue(int32_t machine, int32_t input, float value) override
    {
        if (machine != 0 || input != 0)
            return false;
        inputValue = value;
        return true;
    }
    // The machine-0 and other requests, as (state, machine).
    std::vector<std::pair<int32_t, int32_t>> States() const
    {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const Request& request : requests)
            out.push_back({request.state, request.machine});
        return out;
    }
    int32_t Played(int32_t machine) const
    {
        int32_t count = 0;
        // The comparison adds 1 or 0 per call. The text has to match the one the base class logs,
        // or the count stays 0.
        for (const Call& call : calls)
            count += call.what == "play sequence" && call.machine == machine;
        return count;
    }

    std::map<std::string, int32_t> named;
    std::vector<std::pair<std::string, int32_t>> byName;
    std::vector<std::pair<int32_t, int32_t>> quiet;
    uint32_t stepResult = 0;
    float inputValue = 1.0f;
};

class PlayerAnimationSource final : public vyk::AnimationSource {
public:
    // Remembers the latest instance alone, so whoever wants the player's must read it before this
    // source makes another.
    vyk::AnimationInst* CreateSkeletonInstance(const vyk::Skeleton*) override { return made = new PlayerAnimation; }
    PlayerAnimation* made = nullptr;
};

// A creature the player attacks, a weapon it holds or an object it uses: it answers as the test sets it
// and keeps what it was sent.
class Foe final : public ZR2CreatureBehavior {
public:
    bool HandleAttackStarting(AttackStartingMsg& msg) override
    {
        announced.push_back(msg.active);
        return true;
    }
    bool HandleAttackStopping(AttackStoppingMsg&) override
    {
        ++stopped;
        return true;
    }
    bool HandleGetHit(GetHitMsg& msg) override
    {
        hits.push_back(msg.source);
        msg.result = result;
        return true;
    }
    bool HandleCreatureState(CreatureStateMsg& msg) override
    {
        msg.state = state;
        return true;
    }
    bool HandleCreatureType(CreatureTypeMsg& msg) override
    {
        msg.type = type;
        msg.flag = typeFlag;
        return true;
    }
    bool HandleStealthKillQuery(StealthKillQueryMsg& msg) override
    {
        msg.allowed = true;
        return true;
    }
    bool HandleStealthKillStart(StealthKillStartMsg& msg) override
    {
        ++killStarts;
        // Two separate ways to refuse: acceptsKill goes into the message as the answer, while
        // answersKill decides whether the message counts as handled at all. The start is counted
        // in both cases.
        msg.accepted = acceptsKill;
        return answersKill;
    }
    bool HandleStealthKillAlign(StealthKillAlignMsg& msg) override
    {
        alignValues.push_back(msg.value);
        msg.offset = alignOffset;
        msg.sideOffset = alignSide;
        return true;
    }
    bool HandleRequestAnimSeq(vyk::RequestAnimSeqMsg& msg) override
    {
        // Noted before the lookup, so a sequence the creature does not have still shows up in the
        // list of what was asked for.
        asked.push_back(msg.sequenceName);
        if (!sequences.count(msg.sequenceName))
            return false;
        // A new handle for each request, though all of them point at the one shared sequence.
        msg.sequence = new vyk::AnimSeqHandle;
        msg.sequence->sequence = &Sequence();
        return true;
    }
    bool HandleBlurControl(BlurControlMsg& msg) override
    {
        msg.answer = trail;
        return true;
    }
    bool HandleInterestingEvent(InterestingEventMsg& msg) override
    {
        events.push_back(msg.kind);
        return true;
    }
    bool HandleStartInteract(StartInteractMsg& msg) override
    {
        // The interactor is kept even when the object then refuses; a refusal leaves the message's
        // sequence, test and flag as the sender set them.
        interactors.push_back(msg.interactor);
        if (!answersInteract)
            return false;
        msg.sequence = interactSequence;
        msg.targetTest = interactTest;
        msg.flag = interactFlag;
        return true;
    }
    bool HandlePushPull(PushPullMsg& msg) override
    {
        pushes.push_back(msg.value);
        return true;
    }
    bool HandleCinematicFinishing(CinematicFinishingMsg& msg) override
    {
        finished.push_back(msg.cinematic);
        return true;
    }
    bool HandlePhraseHandshake(PhraseHandshakeMsg& msg) override
    {
        phrases.push_back(msg.kind);
        return true;
    }

    bool HandleCombatMove(CombatMoveMsg& msg) override
    {
        moves.push_back(msg.direction);
        return true;
    }
    bool HandleSetTimeClass(SetTimeClassMsg& msg) override
    {
        timeClasses.push_back(msg.timeClass);
        return true;
    }
    bool HandleItemAttract(ItemAttractMsg& msg) override
    {
        // Keeps a copy of the whole message, so its fields can be checked after the sender's own
        // is gone.
        attracts.push_back(msg);
        return true;
    }
    bool HandleWeaponState(WeaponStateMsg& msg) override
    {
        weaponStates.push_back(msg.state);
        return true;
    }
    bool HandleStartFade(vyk::StartFadeMsg& msg) override
    {
        // A fade without colours still adds an entry, a default one, so the size of the list
        // equals the number of fades asked for.
        fades.push_back(msg.colours.Count() > 0 ? msg.colours[0] : vyk::Vec4{});
        return true;
    }

    static const vyk::AnimSeq& Sequence()
    {
        // One object for the whole run, so pointers to it stay good after a creature is deleted
        // and can be compared by address.
        static const vyk::AnimSeq sequence{};
        return sequence;
    }

    int32_t result = 2;
    int32_t state = 16;
    int32_t type = 0;
    uint8_t typeFlag = 0;
    bool acceptsKill = true;
    bool answersKill = true;
    float alignOffset = 0.0f;
    float alignSide = 0.0f;
    Creature* trail = nullptr;
    std::set<std::string> sequences;
    bool answersInteract = true;
    vyk::RefCountPtr<vyk::RefCount> interactSequence;
    // Not owned: the test keeps the object alive for as long as an interaction may use it.
    vyk::TargetTest* interactTest = nullptr;
    uint8_t interactFlag = 0;

    std::vector<uint8_t> announced;
    int32_t stopped = 0;
    std::vector<int32_t> hits;
    int32_t killStarts = 0;
    std::vector<int32_t> alignValues;
    std::vector<std::string> asked;
    std::vector<int32_t> events;
    std::vector<Creature*> interactors;
    std::vector<int32_t> pushes;
    std::vector<Creature*> finished;
    std::vector<int32_t> phrases;
    std::vector<int32_t> moves;
    std::vector<int32_t> timeClasses;
    std::vector<ItemAttractMsg> attracts;
    std::vector<int32_t> weaponStates;
    // The colour of each fade the creature was asked for.
    std::vector<vyk::Vec4> fades;
};

class ActionFixture : public PlayerCreatureFixture {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    // The order matters: the render device comes before any creature, the player before the state
    // that refers to it, and the class data before the health level that is read with it.
    ActionFixture()
    {
        // Creatures get their animation instances through the render device's contexts.
        vyk::RenderDevice::SetInstance(&device);
        behaviors->Register("foe", vyk::CreateBehaviorOf<Foe>);
        // The behaviour and the creature class share the name "foe" but are registered apart;
        // FoeAt spawns by the class name and gets the behaviour through it.
        new CreatureFactory(vyk::String::FromText("foe"), nullptr, nullptr, vyk::String::FromText("foe"), nullptr,
                            vyk::String(), vyk::String(), {}, nullptr, {});
        vyk::Vec3 at;
        CreatureCreateInfo info;
        info.position = &at;
        info.animation = &source;
        // The leading :: picks the global allocation function for the creature kind, even if the
        // class declares one of its own.
        player = ::new (vyk::AllocKind::Creature) Creature(info);
        animation = source.made;
        // A single level row, so level 0 is the one level a test can set without adding rows and
        // building the image again.
        image.levels = {{10.0f, 100.0f}};
        // The buffer is a member because the class data is given a pointer into it; a local one
        // would be gone once the constructor returns.
        bytes = image.Build();
        state->SetClassData(MalrekClassData(bytes.data(), int32_t(bytes.size()), vyk::String::FromText("malrek")));
        state->SetCreature(player);
        state->creature = player;
        state->input = &input;
        state->mobRecord = MobMgr::ForTarget(player);
        health.emplace(&*state);
        health->SetLevel(0);
        state->SetHealthAndLore(&*health, nullptr);
        // Set straight on the state's tuning, as the image carries no tune record. The cone value
        // is a cosine: 0.5 stands for 60 degrees, and a larger value means a narrower cone.
        MalrekTuning& tune = *state->Tune();
        tune.attackReach = 40.0f;
        tune.attackHeightReach = 20.0f;
        tune.attackConeCos = 0.5f;
        tune.attackTimerReset = 0.75f;
    }
    ~ActionFixture() override
    {
        // The behaviour goes first, while the state it was entered with and the health still
        // exist. The health holds a pointer to the state and so is dropped before it. Creatures
        // are cleared while the render device is still set, and the device is unset last because
        // it is a member about to be destroyed.
        player->SetTopBehavior(nullptr);
        health.reset();
        state.reset();
        tick->ClearAllCreatures();
        vyk::RenderDevice::SetInstance(nullptr);
    }

    Foe* FoeAt(const vyk::Vec3& at, Creature** creature = nullptr)
    {
        Creature* made = SpawnAt("foe", at);
        if (creature)
            *creature = made;
        // Null if the creature's top behaviour is not a Foe.
        return dynamic_cast<Foe*>(made->TopBehavior());
    }
    // A weapon in hand with the sequences of the keys.
    Foe* HoldWeapon(std::set<std::string> keys)
    {
        Creature* made = nullptr;
        // Parked 500 below the origin, far past the 40 and 20 reaches tuned in the constructor.
        // The weapon is itself a Foe, so near the player it could be taken for a target.
        Foe* weapon = FoeAt({0.0f, 0.0f, -500.0f}, &made);
        weapon->sequences = std::move(keys);
        state->weapon.Set(made);
        // Both flags go on together with the weapon handle; the state's other flags are kept.
        state->flags |= malrek::MalrekState::WeaponCarried | malrek::MalrekState::WeaponHeld;
        return weapon;
    }
    template <class Behavior>
    Behavior* Begin()
    {
        return StartBehavior<Behavior>(player, *state);
    }
    // One frame of the player's top behaviour.
    void Frame(float dt = kFrame)
    {
        vyk::ProcessMsg msg(dt, 1.0f);
        // Calls the behaviour directly and leaves the creature tick alone, so foes do not get a
        // frame of their own from this. Without a top behaviour the frame passes silently.
        if (auto* behavior = dynamic_cast<vyk::CreatureBehavior*>(player->TopBehavior()))
            behavior->HandleProcess(msg);
    }
    // A frame in which the player's animation ends its state.
    void EndAnimation()
    {
        // The finished result holds for exactly one frame; left set, it would end the next state
        // on its first frame as well.
        animation->stepResult = malrek::MalrekBehavior::kAnimStateFinished;
        Frame();
        animation->stepResult = 0;
    }
    bool AttacksAllowed() const { return state->mobRecord->attacksAllowed; }
    // An answer of a handle on a sequence.
    static vyk::RefCountPtr<vyk::RefCount> SequenceHandle()
    {
        // Filled through the typed pointer, then returned as the base type that interactSequence
        // takes. The returned pointer holds its own reference before the local one lets go.
        vyk::RefCountPtr<vyk::AnimSeqHandle> handle(new vyk::AnimSeqHandle);
        handle->sequence = &Foe::Sequence();
        return vyk::RefCountPtr<vyk::RefCount>(handle.Get());
    }
    // The b_ name of the replacement the player's behaviour asked for; empty for none.
    std::string Pending()
    {
        // Empty has two meanings: the behaviour asked for no replacement, or the top behaviour is
        // not a player behaviour.
        auto* behavior = dynamic_cast<PlayerBehavior*>(player->TopBehavior());
        PlayerBehavior* next = behavior ? behavior->Replacement() : nullptr;
        return next ? malrek::GetBehaviorName(next->Kind()).CText() : "";
    }

    vyk::RecordingRenderDevice device;
    Creature* player = nullptr;
    PlayerAnimationSource source;
    PlayerAnimation* animation = nullptr;
    FakeChannelSource input;
    MalrekClassImage image;
    std::vector<uint8_t> bytes;
    // Optional so that the destructor can end the state and the health at a chosen point, ahead of
    // the creatures, instead of with the other members.
    std::optional<malrek::MalrekState> state{std::in_place, new MalrekTuning};
    std::optional<MalrekHealth> health;
};
