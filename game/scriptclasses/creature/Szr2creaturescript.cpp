/*
 * Carries out the natives that creature scripts call. Most of them find the player or a named
 * creature afresh, fill in a message and hand it over at once, so no creature pointer is kept
 * between calls. Others go through the player's top behaviour to its state, or straight to the
 * camera, HUD, region or rumble code. In the other direction, two messages are turned into script
 * events before the base class gets them. The only thing kept here is the list of camera setups. A
 * missing player, creature or manager ends a native early, in some cases after a debug message.
 */
#include "game/scriptclasses/creature/Szr2creaturescript.h"

#include "game/camera/GameCamera.h"
#include "game/camera/setup/CameraSetup.h"
#include "game/camera/view/CamView.h"
#include "game/camera/view/CamViewManager.h"
#include "game/hud/HUD.h"
#include "game/hud/HUDHintPopup.h"
#include "game/hud/ModeHUDComponent.h"
#include "game/messages/RumbleManager.h"
#include "game/messages/ZR2Msg.h"
#include "game/player/gifts/DarkGift.h"
#include "game/player/lore/MalrekHealth.h"
#include "game/player/lore/MalrekLore.h"
#include "game/player/root/MalrekTopLevelBehavior.h"
#include "game/player/state/MalrekState.h"
#include "game/save/CheckpointID.h"
#include "game/scriptclasses/hud/Shud.h"
#include "game/scriptclasses/hud/Shudhint.h"
#include "game/ui/GameUI.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/hook/GameSpecificSceneBase.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykScene/region/RegionManager.h"
#include "vykScene/utility/UtilityBehaviors.h"
#include "vykSys/log/DebugLog.h"

namespace {

// The player's accessories are all of type 0; the message names the kind 1.
constexpr int32_t kAccessoryType = 0;
constexpr int32_t kAccessoryKind = 1;
// A weapon given to the player is linked to its hand's joint and put away at once.
constexpr int32_t kWeaponKind = 1;
constexpr int32_t kWeaponJoint = 201;
// A hit from an animation: the weapon class the hit names.
constexpr int32_t kAnimationHit = 8;
// Also the highest answer GetSuckStatus accepts, so a script can't tell a creature that answers 3
// from a query that failed.
constexpr int32_t kSuckStatusUnknown = 3;
constexpr const char* kHintPath = "native/hudhint";

// A script value mapped to a message code, with the code and the warning for a value outside the table.
struct CodeMap {
    int32_t first;     // the code of script value 0
    int32_t count;     // script values 0..count-1
    int32_t fallback;  // the code of any other value
    const char* warning;
};
// The rows stand in the order of the values array in PlayerGetHit: attack type, location, block
// react, hit react. Attack type 2 becomes 1 + 2 = 3; location 6 is past the last script value, 5,
// and becomes the fallback 4. Each warning takes the own name first and the value second.
constexpr CodeMap kHitCodes[4] = {
    {1, 6, 1, "'%s'::PlayerGetHit: unknown AttackType %d\n"},
    {1, 6, 4, "'%s'::PlayerGetHit: unknown AttackLocation %d\n"},
    {1, 3, 1, "'%s'::PlayerGetHit: unknown BlockReact %d\n"},
    {1, 5, 1, "'%s'::PlayerGetHit: unknown HitReact %d\n"},
};
// The codes of a hit with a named reaction: attack type, location, block and hit react.
constexpr int32_t kAnimationHitCodes[4] = {1, 4, 1, 1};

// A plain function without arguments, so that PlayEnding can queue it; the hook is looked up when
// the callback runs, not when it is queued.
void PlayEndingNow()
{
    if (GameSpecificSceneBase* hook = GameSpecificSceneBase::Instance())
        hook->PlayEnding();
}

} // namespace

Szr2creaturescript::Szr2creaturescript(vyk::ScriptType* type) : _Szr2creaturescript(type) {}

Szr2creaturescript::~Szr2creaturescript() = default;

bool Szr2creaturescript::HandleMsg(vyk::Msg& msg)
{
    bool handled = false;
    if (auto* finishing = dynamic_cast<CinematicFinishingMsg*>(&msg)) {
        // A message without a cinematic still raises the event, with an empty name; a string
        // message without a sender does the same.
        Invokeoncinematicfinished(finishing->cinematic ? finishing->cinematic->Name() : vyk::String());
        handled = true;
    } else if (auto* text = dynamic_cast<StringMsg*>(&msg)) {
        Invokeonstringmessage(text->text, text->sender ? text->sender->Name() : vyk::String());
        handled = true;
    }
    // The base call must stay on the left of the ||: on the right it would be skipped whenever an
    // event had been raised, and the base would miss the message.
    return Screaturescript::HandleMsg(msg) || handled;
}

// Also null when the player's top behaviour is of another type, so the natives built on this do
// nothing in that case too.
malrek::MalrekTopLevelBehavior* Szr2creaturescript::PlayerRoot()
{
    Creature* player = vyk::FindPlayerCreature();
    return player ? dynamic_cast<malrek::MalrekTopLevelBehavior*>(player->TopBehavior()) : nullptr;
}

// The pointer leads into the root behaviour, so callers here fetch it anew for each call rather
// than keep it.
malrek::MalrekState* Szr2creaturescript::PlayerState()
{
    malrek::MalrekTopLevelBehavior* root = PlayerRoot();
    return root ? &root->State() : nullptr;
}

Creature* Szr2creaturescript::PlayerOrSay(const char* format) const
{
    Creature* player = vyk::FindPlayerCreature();
    if (!player)
        DebugPrint(format, OwnName());
    return player;
}

scriptwords::Reference<Creature> Szr2creaturescript::GetPlayer()
{
    return {vyk::FindPlayerCreature()};
}

// Null both when no creature has the name and when the one found has no script of this type.
Screaturescript* Szr2creaturescript::GetCreatureScriptByName(const vyk::String& name)
{
    Creature* found = FindNamed(name);
    return found ? dynamic_cast<Screaturescript*>(found->Script()) : nullptr;
}

// Goes by the region the own creature is in at the time of the call, so the answer can change as
// the creature moves.
Sbasescript* Szr2creaturescript::GetRegionKeeper()
{
    const Creature* creature = GetCreatureOf();
    Creature* keeper = creature ? vyk::FindRegionKeeperCreature(creature->CurrentRegion()) : nullptr;
    return keeper ? dynamic_cast<Sbasescript*>(keeper->Script()) : nullptr;
}

void Szr2creaturescript::AddToGroup(Sbasescript* o, scriptwords::ResultSlot<CreatureGroupValue> group)
{
    if (CreatureGroupValue* into = group.Value())
        into->Add(o);
}

void Szr2creaturescript::AddCreatureToGroup(const vyk::String& name, scriptwords::ResultSlot<CreatureGroupValue> group)
{
    CreatureGroupValue* into = group.Value();
    vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
    if (!into || !tick)
        return;
    // Adds the first live creature that has both the name and a script. A namesake without a
    // script is passed over, and further namesakes are not added.
    for (Creature* creature : tick->LiveCreatures().Entries()) {
        if (creature->Script() && creature->Name() == name) {
            into->Add(creature->Script());
            return;
        }
    }
}

// The cinematic is started by a handshake that is handled before this returns. The answer is null
// on success as well as on failure, so it can't be used to tell whether the cinematic was found.
vyk::Sequence* Szr2creaturescript::StartCinematic(vyk::ScriptObject* /*owner*/, const vyk::String& name)
{
    Creature* cinematic = FindNamed(name);
    if (!cinematic) {
        DebugPrint("cinematic object %s not found", name.CText());
        return nullptr;
    }
    ConversationHandshakeMsg handshake;
    handshake.value = 1;
    handshake.controlling = cinematic;
    cinematic->HandleMsg(handshake);
    return nullptr;
}

// Null when there is no view, no game camera in it or no script on the camera, so script code has
// to expect null.
Sgamecamera* Szr2creaturescript::GetGameCamera()
{
    const GameCamView* view = GetSingleCamView();
    const GameCamera* camera = view ? view->GetGameCamera() : nullptr;
    return camera ? camera->GetScript() : nullptr;
}

Scamerasetup* Szr2creaturescript::NewCameraSetup(const vyk::String& name)
{
    vyk::RefCountPtr<CameraSetup> setup(new CameraSetup(name));
    // The script gets only a plain pointer, so this entry holds the reference that keeps the setup
    // alive. Each call adds one, even for a name used before, and they are let go with this
    // object.
    m_setups.Add(setup);
    return setup->GetScript();
}

Scamerasetup* Szr2creaturescript::CameraSetupCopy(const vyk::String& name, Scamerasetup* sourceSetup)
{
    // Null for a null script and also for one whose owner is null; both end here, before a copy is
    // made.
    const CameraSetup* source = sourceSetup ? sourceSetup->GetOwner() : nullptr;
    if (!source) {
        DebugPrint("ZR2CreatureScript.CameraSetupCopy(string name, CameraSetup sourceSetup): sourceSetup == Null\n");
        return nullptr;
    }
    vyk::RefCountPtr<CameraSetup> setup(new CameraSetup(name, *source));
    m_setups.Add(setup);
    return setup->GetScript();
}

// Two casts guard the answer: the HUD's entity must be a creature, and that creature's script must
// be a Shud.
Shud* Szr2creaturescript::GetHUD()
{
    const HUD* hud = HUDOf(GetGameUI());
    auto* entity = hud ? dynamic_cast<Creature*>(hud->GetCreature()) : nullptr;
    return entity ? dynamic_cast<Shud*>(entity->Script()) : nullptr;
}

Shudhint* Szr2creaturescript::NewHUDHint(const vyk::String& text)
{
    // The HUDHint is made only once there is a script object to take it; if the path yields no
    // Shudhint the answer is null and nothing is allocated for the text.
    auto* hint = dynamic_cast<Shudhint*>(MakeScoped(kHintPath, false));
    if (hint)
        hint->SetHint(new HUDHint(text));
    return hint;
}

void Szr2creaturescript::SetDamageRate(scriptwords::NativeSlot<Creature> c, float rate)
{
    if (Creature* creature = c.Value()) {
        SetDamageRateMsg msg;
        msg.rate = rate;
        creature->HandleMsg(msg);
    }
}

void Szr2creaturescript::ResurrectCreature(scriptwords::NativeSlot<Creature> c)
{
    Creature* creature = c.Value();
    if (!creature)
        return;
    ResurrectCreatureMsg msg;
    // A false answer means that nothing on the creature handled the message, which is reported; a
    // null creature is passed over in silence.
    if (!creature->HandleMsg(msg))
        DebugPrint("script '%s': the creature '%s' is not a valid target for ResurrectCreature().\n", OwnName(),
                   creature->Name().CText());
}

// Passes on an answer of 0..3 unchanged. A null creature, an unhandled query and an answer outside
// that range all come out as 3, the last with a message: 2 gives 2, while 5 is reported and gives
// 3.
int32_t Szr2creaturescript::GetSuckStatus(scriptwords::NativeSlot<Creature> c)
{
    Creature* creature = c.Value();
    if (!creature)
        return kSuckStatusUnknown;
    BloodSuckQueryMsg query;
    // Preset to an illegal value, so a handler that claims the message without answering is
    // reported instead of being read as status 0.
    query.answer = -1;
    if (!creature->HandleMsg(query))
        return kSuckStatusUnknown;
    if (query.answer < 0 || query.answer > kSuckStatusUnknown) {
        DebugPrint("'%s': illegal suck status %d in GetSuckStatus('%s')\n", OwnName(), query.answer,
                   creature->Name().CText());
        return kSuckStatusUnknown;
    }
    return query.answer;
}

// Sends the attack first and the hit second, both handled before this returns. The caller must
// pass a player that is not null and four codes in the order of the kHitCodes rows. The attacker
// is the own creature, which is null when the script has none.
void Szr2creaturescript::HitPlayer(Creature* player, int32_t damage, const int32_t codes[4], int32_t weaponType,
                                   const vyk::String& animation)
{
    AttackStartingMsg attack;
    attack.active = 1;
    attack.attackClass = codes[0];
    attack.param = codes[1];
    attack.attackId = 0;
    attack.impact = codes[2];
    attack.strength = codes[3];
    attack.attacker = GetCreatureOf();
    attack.weapon = nullptr;
    attack.blockTrack = 0.0f;
    attack.hasTransform = 0;
    player->HandleMsg(attack);
    GetHitMsg hit;
    hit.damage = float(damage);
    hit.attacker = GetCreatureOf();
    hit.weaponType = weaponType;
    hit.source = 0;
    hit.animation = animation;
    hit.result = 0;
    player->HandleMsg(hit);
}

// Each value is mapped on its own, and a bad one is replaced and reported without stopping the
// hit. For attack type 0, location 5, block react 3 and hit react 4 the codes are 1, 6, 1 and 5:
// block react has only the values 0..2, so 3 takes the fallback 1 after a warning.
void Szr2creaturescript::PlayerGetHit(int32_t damage, int32_t attackType, int32_t attackLocation, int32_t blockReact,
                                      int32_t hitReact)
{
    Creature* player = PlayerOrSay("'%s' in PlayerGetHit: player is NULL\n");
    if (!player)
        return;
    const int32_t values[4] = {attackType, attackLocation, blockReact, hitReact};
    int32_t codes[4];
    for (int32_t i = 0; i < 4; ++i) {
        const CodeMap& map = kHitCodes[i];
        if (values[i] >= 0 && values[i] < map.count) {
            codes[i] = map.first + values[i];
        } else {
            codes[i] = map.fallback;
            DebugPrint(map.warning, OwnName(), values[i]);
        }
    }
    HitPlayer(player, damage, codes, 0, vyk::String());
}

// The named animation takes the place of the reaction values, so the codes are fixed and the
// weapon class marks the hit as coming from an animation.
void Szr2creaturescript::PlayerGetHitWithAnim(int32_t damage, const vyk::String& animation)
{
    if (Creature* player = PlayerOrSay("'%s' in PlayerGetHitWithAnim: player is NULL\n"))
        HitPlayer(player, damage, kAnimationHitCodes, kAnimationHit, animation);
}

// The type is checked before the player is looked up, so a wrong type is reported even when there
// is no player. The accessory value is passed on unchecked.
void Szr2creaturescript::AddPlayerAccessory(int32_t type, int32_t accessory)
{
    if (type != kAccessoryType) {
        DebugPrint("'%s'::AddPlayerAccessory: illegal accessory type %d\n", OwnName(), type);
        return;
    }
    Creature* player = PlayerOrSay("'%s'::AddPlayerAccessory: Malrek is NULL!\n");
    if (!player)
        return;
    AddRemoveAccessoryMsg msg;
    msg.add = 1;
    msg.kind = kAccessoryKind;
    msg.bone = accessory;
    player->HandleMsg(msg);
}

void Szr2creaturescript::RemovePlayerAccessory(int32_t type)
{
    if (type != kAccessoryType) {
        DebugPrint("'%s'::RemovePlayerAccessory: illegal accessory type %d\n", OwnName(), type);
        return;
    }
    Creature* player = PlayerOrSay("'%s'::RemovePlayerAccessory: Malrek is NULL!\n");
    if (!player)
        return;
    AddRemoveAccessoryMsg msg;
    msg.add = 0;
    msg.kind = kAccessoryKind;
    // A removal names no accessory; the kind alone says what goes.
    msg.bone = -1;
    player->HandleMsg(msg);
}

void Szr2creaturescript::GiveDarkGift(int32_t index)
{
    // An index outside the gifts finds no gift to enable.
    if (index < 0 || index >= kDarkGiftCount) {
        DebugPrint("'%s'::GiveDarkGift: illegal dark gift %d\n", OwnName(), index);
        return;
    }
    // A valid index still has no effect, and gives no message, when the player has no state or the
    // state has no such gift.
    malrek::MalrekState* state = PlayerState();
    if (DarkGift* gift = state ? state->GetGift(index) : nullptr)
        gift->SetAvailable(true);
}

// Never asks for a lower level. At level 3 with 40 lore, a call with 5 sets level 5 and lore 0,
// while a call with 2 or 3 sets level 3 and lore 40 again.
void Szr2creaturescript::RaiseLoreLevel(int32_t level)
{
    malrek::MalrekState* state = PlayerState();
    MalrekLore* lore = state ? state->GetLore() : nullptr;
    if (!lore)
        return;
    if (lore->Level() < level)
        lore->SetLevel(level, 0.0f);
    else
        lore->SetLevel(lore->Level(), lore->Lore());
}

void Szr2creaturescript::EndCharm(bool flag)
{
    if (Creature* player = vyk::FindPlayerCreature()) {
        EndCharmMsg msg;
        msg.endImmediate = flag;
        player->HandleMsg(msg);
    }
}

void Szr2creaturescript::PlayDeathAnim(const vyk::String& animation, bool flag)
{
    if (Creature* player = vyk::FindPlayerCreature()) {
        PlayDeathAnimMsg msg;
        msg.animationName = animation;
        msg.flag = flag;
        player->HandleMsg(msg);
    }
}

// Zero stands for no player, for a player without state or health and for health that is really
// zero; only the first prints a message.
float Szr2creaturescript::GetPlayerHitPoints()
{
    if (!PlayerOrSay("'%s'::GetPlayerHitPoints: Malrek is NULL!\n"))
        return 0.0f;
    const malrek::MalrekState* state = PlayerState();
    const MalrekHealth* health = state ? state->GetHealth() : nullptr;
    return health ? health->Health() : 0.0f;
}

int32_t Szr2creaturescript::GetLoreLevel()
{
    if (!PlayerOrSay("'%s'::GetLoreLevel: Malrek is NULL!\n"))
        return 0;
    const malrek::MalrekState* state = PlayerState();
    const MalrekLore* lore = state ? state->GetLore() : nullptr;
    // Counts lore that is still queued, so the answer need not agree with Level(), which
    // RaiseLoreLevel compares with.
    return lore ? lore->LevelAfterQueuedLore() : 0;
}

// Writes the flag straight into the player's root behaviour, without a message. With no such
// behaviour the value is dropped, not kept for later.
void Szr2creaturescript::SetFeedingEnabled(bool enabled)
{
    if (malrek::MalrekTopLevelBehavior* root = PlayerRoot())
        root->feedingAllowed = enabled;
}

void Szr2creaturescript::SetHealthDrainEnabled(bool enabled)
{
    if (malrek::MalrekTopLevelBehavior* root = PlayerRoot())
        root->healthDrain = enabled;
}

void Szr2creaturescript::AbortBloodSuck()
{
    if (Creature* player = vyk::FindPlayerCreature()) {
        AbortBloodSuckMsg msg;
        player->HandleMsg(msg);
    }
}

// The order matters: the old weapon is dropped, the new one linked, and only then is the weapon
// put away, since that step acts on what the player holds.
void Szr2creaturescript::GivePlayerWeapon(scriptwords::NativeSlot<Creature> weapon)
{
    Creature* player = vyk::FindPlayerCreature();
    if (!player) {
        DebugPrint("can't find malrek\n");
        return;
    }
    // Sent before the given weapon is looked at, so a call with a null weapon still tells the
    // player to drop the present one.
    DropWeaponMsg drop;
    player->HandleMsg(drop);
    Creature* given = weapon.Value();
    if (!given)
        return;
    WeaponLinkMsg link;
    link.weaponKind = kWeaponKind;
    link.linkJoint = kWeaponJoint;
    link.action = 0;
    link.weapon = given;
    player->HandleMsg(link);
    if (malrek::MalrekState* state = PlayerState())
        state->PutWeaponAway(false);
}

// The second part of the answer tells whether the player handled the query; without a player it is
// false and the motion is a default vector.
scriptwords::Owned<vyk::Vec3> Szr2creaturescript::GetPlayerMotion()
{
    Creature* player = vyk::FindPlayerCreature();
    if (!player)
        return {vyk::Vec3(), false};
    GetMotionMsg msg;
    const bool handled = player->HandleMsg(msg);
    return {msg.motion, handled};
}

// Reports an automatic end checkpoint to the player first and asks for the level change
// afterwards, so that the player handles the checkpoint before the change is requested. The level
// change is asked for even without a player.
vyk::Sequence* Szr2creaturescript::LoadLevel(vyk::ScriptObject* /*owner*/, const vyk::String& region)
{
    Creature* creature = GetCreatureOf();
    // The home region stands in when the creature is in no region at the moment; with neither, the
    // checkpoint gets an empty level name.
    const RegionDBase* own = creature ? (creature->CurrentRegion() ? creature->CurrentRegion() : creature->HomeRegion())
                                      : nullptr;
    const CheckpointID end(own ? own->Name() : vyk::String(), vyk::String::FromText(CheckpointID::kAutoEnd));
    if (Creature* player = vyk::FindPlayerCreature()) {
        CheckpointMsg reached;
        // Points at the local above, so it holds only while the message is being handled; a
        // handler that needs the checkpoint later has to copy it.
        reached.checkpoint = &end;
        reached.transform = player->GetTransform();
        player->HandleMsg(reached);
    }
    if (GameSpecificSceneBase* hook = GameSpecificSceneBase::Instance()) {
        GameSpecificSceneBase::RegionNames target(vyk::AllocKind::Misc);
        target.Add(region);
        hook->ChangeLevel(target, true, true, false, true);
    }
    // The script waits on a behaviour of one frame, whether or not a level change could be
    // requested.
    return StartBehavior(vyk::CreateWaitOneFrameBehavior, nullptr);
}

void Szr2creaturescript::PlayEnding()
{
    // Queued with the region manager rather than run inside the script's call; without a manager
    // the ending is not played.
    if (vyk::RegionManager* regions = vyk::RegionManager::Instance())
        regions->QueueCallback(PlayEndingNow);
}

float Szr2creaturescript::GetCheckpointLevelOrder(const vyk::String& level, const vyk::String& checkpoint)
{
    const CheckpointID id(level, checkpoint);
    // An order of zero or less counts as not found. It is reported but still returned, so the
    // caller has to test for it.
    if (id.order <= 0.0f)
        DebugPrint("GetCheckpointLevelOrder(%s,%s) did not find level-ordered checkpoint.", level.CText(),
                   checkpoint.CText());
    return id.order;
}

void Szr2creaturescript::PlayRumble(const vyk::String& effect)
{
    RumbleManager::PlayEffect(effect);
}

void Szr2creaturescript::StopRumble(const vyk::String& effect)
{
    RumbleManager::StopEffect(effect);
}
