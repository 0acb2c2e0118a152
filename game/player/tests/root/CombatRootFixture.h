#pragma once

// The player's root behaviour started on a creature of its own, with creatures around it that answer the
// root's questions as each test sets, the react actions bound to scripted buttons, a camera link that
// writes down the setups asked for, and the class data's engage record in an image of the test's own.

#include "game/input/Input.h"
#include "game/player/camera/PlayerCameraLink.h"
#include "game/player/classdata/MalrekEngageRecord.h"
#include "game/player/react/ReactRuleSet.h"
#include "game/player/root/MalrekTopLevelBehavior.h"
#include "game/player/state/MalrekTuning.h"
#include "game/player/tests/PlayerCreatureFixture.h"
#include "tests/support/LogCapture.h"
#include "vykInput/channels/ChannelSource.h"

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace combatRoot {

using malrek::MalrekState;
using malrek::MalrekTopLevelBehavior;

// A creature's behaviour that answers as the test sets and counts what it was told.
class Foe final : public ZR2CreatureBehavior {
public:
    bool HandleMsg(vyk::Msg& msg) override
    {
        if (msg.TypeId() == IsChainedMsg().TypeId())
            return chained;
        return ZR2CreatureBehavior::HandleMsg(msg);
    }
    bool HandleCreatureType(CreatureTypeMsg& msg) override
    {
        msg.type = type;
        return true;
    }
    bool HandleCreatureState(CreatureStateMsg& msg) override
    {
        msg.state = state;
        return true;
    }
    bool HandleInterestingEvent(InterestingEventMsg& msg) override
    {
        events.push_back(msg.kind);
        return true;
    }
    bool HandleQueryAwareness(QueryAwarenessMsg& msg) override
    {
        if (awareness < 0)
            return false;
        msg.awareness = awareness;
        return true;
    }
    bool HandleInteractTest(InteractTestMsg& msg) override
    {
        ++interactTests;
        if (priority < 0)
            return false;
        msg.priority = priority;
        msg.interactable = interactable;
        return true;
    }
    bool HandleEngage(EngageMsg& msg) override
    {
        engagedBy.push_back(msg.player);
        return true;
    }
    bool HandleBloodSuckQuery(BloodSuckQueryMsg& msg) override
    {
        msg.answer = feedable ? 1 : 0;
        return true;
    }

    int32_t type = 1;
    int32_t state = MalrekState::kFightingState;
    // Below 0: the question is not answered.
    int32_t awareness = -1;
    int32_t priority = -1;
    int32_t interactable = 1;
    bool feedable = true;
    bool chained = false;
    std::vector<int32_t> events;
    std::vector<Creature*> engagedBy;
    int32_t interactTests = 0;
};

// Buttons held as the test sets.
class Buttons final : public vyk::ChannelSource {
public:
    int32_t Digital(int32_t channel) const override
    {
        auto found = digital.find(channel);
        return found == digital.end() ? vyk::DigitalUp : found->second;
    }
    float Analog(int32_t) const override { return 0.0f; }
    void Update() override {}

    void Hold(int32_t channel, bool on) { digital[channel] = on ? vyk::DigitalDown : vyk::DigitalUp; }
    void Press(int32_t channel) { digital[channel] = vyk::DigitalDown | vyk::DigitalPressed; }

    std::map<int32_t, int32_t> digital;
};

class SetupLink final : public SingleViewCameraLink {
public:
    void SelectCameraSetup(const char* name) override { setups.push_back(name); }

    std::vector<std::string> setups;
};

// The buttons of the actions: the combat button holds combat mode, jump snarls, attack and block switch
// left and right, look-around switches around.
constexpr int32_t kCombatButton = 95;
constexpr int32_t kSnarlButton = 92;
constexpr int32_t kLeftButton = 93;
constexpr int32_t kRightButton = 94;
constexpr int32_t kAroundButton = 97;
constexpr const char* kRules = "t_hold = controlon(c_combat);\n"
                               "t_snarl = controlon(c_jump);\n"
                               "t_left = controlon(c_attack);\n"
                               "t_right = controlon(c_block);\n"
                               "t_around = controlon(c_lookaround);\n"
                               "t_never = flagon(candropweapon);\n"
                               "a_combatmodetoggle = t_never;\n"
                               "a_combatmodehold = t_hold;\n"
                               "a_facesnarl = t_snarl;\n"
                               "a_switchengageleft = t_left;\n"
                               "a_switchengageright = t_right;\n"
                               "a_switchengage = t_around;\n"
                               "a_blockpressed = t_never;\n"
                               "a_grabthrow = t_never;\n"
                               "a_grabattack = t_never;\n";

class CombatRootFixture : public PlayerCreatureFixture {
protected:
    CombatRootFixture()
    {
        AddClass("malrek");
        AddClass("foe");
        PlayerCameraLink::Set(&link);
        player = SpawnAt("malrek", {}, "malrek 1");
        root = StartRoot(player);
        state().input = &buttons;
        link.setups.clear();
        rules.emplace();
        yyBuildReactText(kRules, std::strlen(kRules), "combat.react");
        engage = {};
        ApplyEngage();
    }
    ~CombatRootFixture() override
    {
        player->SetTopBehavior(nullptr);
        rules.reset();
        PlayerCameraLink::Set(nullptr);
        Input::Destroy();
    }

    MalrekState& state() { return root->State(); }
    MalrekTuning& tune() { return *state().Tune(); }

    // The engage record into the class data (behind zeroed class and tuning records) and the tuning.
    void ApplyEngage(const std::vector<std::string>& names = {})
    {
        image.assign(size_t(kMalrekEngageOffset) + sizeof engage, 0);
        MalrekEngageRecord record = engage;
        for (const std::string& name : names) {
            record.giftUnavailableSound = int32_t(image.size());
            image.insert(image.end(), name.begin(), name.end());
            image.push_back(0);
        }
        std::memcpy(image.data() + kMalrekEngageOffset, &record, sizeof record);
        state().SetClassData(MalrekClassData(image.data(), int32_t(image.size()), vyk::String::FromText("malrek")));
        root->ApplyEngageTune();
    }

    // A creature of the class answering through a Foe at the position (heading 0).
    Creature* Make(const vyk::Vec3& position, Foe** foe = nullptr, const char* name = "",
                   const char* className = "foe")
    {
        Creature* creature = SpawnAt(className, position, name);
        auto* behaviour = new (vyk::AllocKind::Behaviors) Foe;
        creature->SetTopBehavior(behaviour);
        behaviour->SetCreature(creature);
        creature->RebuildTransform();
        if (foe)
            *foe = behaviour;
        return creature;
    }
    static Foe& FoeOf(Creature* creature) { return static_cast<Foe&>(*creature->TopBehavior()); }

    void Frame(float dt)
    {
        vyk::ProcessMsg msg(dt, 1.0f);
        root->DispatchMsg(msg);
    }

    LogCapture log;
    SetupLink link;
    Buttons buttons;
    Creature* player = nullptr;
    MalrekTopLevelBehavior* root = nullptr;
    std::optional<vyktest::ScopedService<ReactRuleSet>> rules;
    MalrekEngageRecord engage{};
    std::vector<uint8_t> image;
};

} // namespace combatRoot
