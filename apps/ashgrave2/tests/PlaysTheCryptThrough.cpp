// The game played through the test crypt as a player plays it, with the keys alone: the program is the
// game's own (main as the game's, the game object and its main loop), and a player at the keys sits in front
// of its main layer, pushing keys through the platform's input injection before each frame as a player's
// presses arrive. What the player sees it reads from the game, as a player reads the screen: where malrek
// and the creatures stand, which menu is open, whether a fight is over.
//
// The play: a new game from the menu, with manual blocking; the guard sees malrek and comes at him; combat
// mode locks malrek on to it, and he fights it (closing in and striking: a block would last as long as its
// swings keep coming) until it dies; he feeds on its body; locked on to the watchman, which has joined the
// fight or is run to, he ruptures it; he climbs the gallery's ladder, and at its top the nave's first
// checkpoint is reached and the intro plays; the pause pages write a new saved game and lead back to the
// main menu; the start-game menu loads the save. At the end it checks the game's own state: the guard
// hunted malrek, swung at him, took his blows and died; the fight and the feeding changed malrek's health
// and the feeding raised his lore; the rupture struck the watchman; the save on disk holds the checkpoint;
// the load put malrek there. A step not done within its time fails the run, naming the step; so does a run
// past a minute of game time. Exit code 0 when the play went through, 1 otherwise.

#include "game/core/Game.h"
#include "game/core/GameSpecific.h"
#include "game/core/RunGame.h"
#include "game/hud/HUD.h"
#include "game/input/Input.h"
#include "game/messages/ZR2Msg.h"
#include "game/player/behaviors/PlayerBehavior.h"
#include "game/player/gifts/DarkGift.h"
#include "game/player/lore/MalrekHealth.h"
#include "game/player/lore/MalrekLore.h"
#include "game/player/root/MalrekTopLevelBehavior.h"
#include "game/save/SavedGameManager.h"
#include "game/scriptclasses/monster/Smonsterscript.h"
#include "game/ui/GameUI.h"
#include "game/ui/component/Text.h"
#include "game/ui/frontend/FrontEndMenuSystem.h"
#include "game/ui/menu/GameMenu.h"
#include "game/ui/menu/GameMenuItem.h"
#include "game/ui/savegames/StartGameMenu.h"
#include "platform/input/InputInjection.h"
#include "vykApp/frame/ProcessLayer.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/creature/LineOfSight.h"
#include "vykSys/math/MathUtil.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// The keys a player presses, by their scan codes.
namespace Key {
constexpr int32_t kEscape = 0x01;
constexpr int32_t kEnter = 0x1C;
constexpr int32_t kForward = 0x11; // w
constexpr int32_t kLeft = 0x1E;    // a
constexpr int32_t kRight = 0x20;   // d
constexpr int32_t kAttack = 0x39;  // space
constexpr int32_t kCombat = 0x2E;  // c
constexpr int32_t kUse = 0x38;     // left alt
constexpr int32_t kGift = 0x2C;    // z
constexpr int32_t kRupture = 0x03; // 2, the second gift
constexpr int32_t kUp = 0xC8;
constexpr int32_t kDown = 0xD0;
} // namespace Key

constexpr float kGameTimeLimit = 60.0f;
// A tap is held this long: longer than a frame, shorter than the menus' key repeat.
constexpr float kTapTime = 0.08f;

float WrapAngle(float angle)
{
    vyk::WrapAnglePi(&angle);
    return angle;
}

float Horizontal(const vyk::Vec3& a, const vyk::Vec3& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

Creature* Named(const char* name)
{
    vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
    return tick ? tick->FindCreatureByName(vyk::String::FromText(name), nullptr) : nullptr;
}

GameSpecific* Hook()
{
    return dynamic_cast<GameSpecific*>(GameSpecificBase::Instance());
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The keys held down, pushed as presses and releases whenever the set changes; a tap holds its key for a
// short while, then lets it go.
class Keys {
public:
    void Hold(int32_t key) { m_wanted.insert(key); }
    void Tap(int32_t key) { m_taps.push_back({key, kTapTime}); }
    bool Tapping() const { return !m_taps.empty(); }
    // Pushes the changes of this frame; the held set starts empty again for the next.
    void Push(float dt)
    {
        for (Tapped& tap : m_taps) {
            m_wanted.insert(tap.key);
            tap.left -= dt;
        }
        std::erase_if(m_taps, [](const Tapped& tap) { return tap.left <= 0.0f; });
        for (int32_t key : m_down)
            if (!m_wanted.count(key))
                vyk::InputInjection::PushKey(key, false);
        for (int32_t key : m_wanted)
            if (!m_down.count(key))
                vyk::InputInjection::PushKey(key, true);
        m_down = m_wanted;
        m_wanted.clear();
    }

private:
    struct Tapped {
        int32_t key;
        float left;
    };
    std::set<int32_t> m_down;
    std::set<int32_t> m_wanted;
    std::vector<Tapped> m_taps;
};

// What the player has seen happen, for the checks at the end.
struct Seen {
    float startHealth = -1.0f;
    float lowestHealth = 1.0e9f;
    float startLore = -1.0f;
    float loreAfterFeeding = -1.0f;
    float guardStartHealth = -1.0f;
    float guardLowestHealth = 1.0e9f;
    bool guardAttacked = false;
    bool guardSwung = false;
    float healthAfterFeeding = -1.0f;
    bool guardDied = false;
    bool watchmanRuptured = false;
    vyk::Vec3 checkpoint;
    std::string savedCheckpoint;
    vyk::Vec3 loadedAt;
};

// The player at the keys: one step of the play at a time, each given a time to be done in.
class Player {
public:
    Player() { BuildSteps(); }

    // Before each frame of dt seconds: the step's keys, pushed.
    void Frame(float dt)
    {
        if (Done())
            return;
        m_gameTime += dt;
        m_stepTime += dt;
        Watch();
        if (m_gameTime > kGameTimeLimit)
            Fail("the play took more than a minute of game time");
        else if (m_stepTime > m_steps[m_step].limit)
            Fail("it was not done in time");
        else if (!m_keys.Tapping() && m_steps[m_step].run()) {
            std::fprintf(stderr, "PlaysTheCryptThrough: %s (%.1f s)\n", m_steps[m_step].name, m_gameTime);
            ++m_step;
            m_stepTime = 0.0f;
            m_stepFrames = 0;
        }
        ++m_stepFrames;
        m_keys.Push(dt);
    }
    bool Done() const { return m_failed || m_step >= int32_t(m_steps.size()); }
    bool Failed() const { return m_failed; }
    // The checks of the game's state at the end of the play; false, with a message each, when one fails.
    bool Check() const;

private:
    struct Step {
        const char* name;
        float limit;
        std::function<bool()> run;
    };

    void BuildSteps();
    void Fail(const char* why)
    {
        std::fprintf(stderr, "PlaysTheCryptThrough: failed at \"%s\" after %.1f s of game time: %s\n",
                     m_step < int32_t(m_steps.size()) ? m_steps[m_step].name : "the end", m_gameTime, why);
        TellWhatIsShown();
        m_failed = true;
    }
    // What the player saw when a step failed: malrek's behaviour and the open menu's rows.
    void TellWhatIsShown() const;

    Creature* Malrek() const { return Named("malrek"); }
    malrek::MalrekTopLevelBehavior* Root() const
    {
        Creature* player = Malrek();
        return player ? dynamic_cast<malrek::MalrekTopLevelBehavior*>(player->TopBehavior()) : nullptr;
    }
    Smonsterscript* Monster(const char* name) const
    {
        Creature* creature = Named(name);
        return creature ? dynamic_cast<Smonsterscript*>(creature->Script()) : nullptr;
    }
    float MonsterHealth(const char* name) const
    {
        Smonsterscript* monster = Monster(name);
        const MonsterStateData* state = monster ? monster->MonsterState() : nullptr;
        return state ? state->health : -1.0f;
    }
    // The name of malrek's behaviour now; empty without one.
    std::string Doing() const
    {
        malrek::MalrekTopLevelBehavior* root = Root();
        vyk::Behavior* now = root ? root->SubBehavior() : nullptr;
        return now ? malrek::GetBehaviorName(now->Kind()).CText() : "";
    }
    // Whether the guard, within the distance of malrek, swings at him: it plays a swing, its special or its
    // unstoppable attack.
    bool GuardSwings(float within) const
    {
        Smonsterscript* guard = Monster("guard");
        const MonsterStateData* state = guard ? guard->MonsterState() : nullptr;
        if (!state || Horizontal(guard->GetOwnerCreature()->Position(), Malrek()->Position()) > within)
            return false;
        // The attack's approach (its "move_to_attack") is no swing yet.
        bool attacking = false;
        for (vyk::Behavior* b = guard->AIBehavior(); b; b = b->SubBehavior()) {
            attacking = attacking || b->Name() == vyk::String::FromText("attack");
            if (b->Name() == vyk::String::FromText("move_to_attack"))
                return false;
        }
        const std::string anim = state->animName.CText();
        return attacking && ((anim.rfind("swing", 0) == 0 && anim != "swing_blocked") ||
                             anim.rfind("special_attack", 0) == 0 || anim.rfind("unstoppable", 0) == 0);
    }
    // What the player keeps an eye on every frame.
    void Watch();
    // Runs toward the place, turning with the stick; true once within reach of it.
    bool RunTo(const vyk::Vec3& place, float reach);
    // Turns toward the place without running; true once facing it.
    bool TurnTo(const vyk::Vec3& place);
    // Stands within reach of the place, facing it to within the angle; true once so. Malrek turns only by
    // running, and a run that turns round a near place circles it: from too near, or facing away, he runs
    // off a little way and comes back straight at it. Running off into a wall or a closed door makes no
    // headway: he comes back from where it stopped him, and runs off again only a while later.
    bool Face(const vyk::Vec3& place, float reach, float angle);
    // The open page of the front end's menu, or of the pause pages, or null.
    const GameMenu* MenuPage() const;
    // Moves the open page's selection to the row whose text holds the words, then chooses it; true once
    // chosen.
    bool Choose(const char* words);
    // Whether the open page is the start-game menu.
    bool StartGameMenuShown() const { return dynamic_cast<const StartGameMenu*>(MenuPage()) != nullptr; }
    // On the main menu, chooses start game until the start-game menu is open; true once it is.
    bool ChooseStartGame();

    std::vector<Step> m_steps;
    int32_t m_step = 0;
    float m_stepTime = 0.0f;
    int32_t m_stepFrames = 0;
    float m_gameTime = 0.0f;
    bool m_failed = false;
    // Running off from a place, to come back facing it: where the run last made headway and when, and the
    // game time before which it is not begun again once a wall has stopped it.
    bool m_backingOff = false;
    vyk::Vec3 m_headwayAt;
    float m_headwayTime = 0.0f;
    float m_noBackingOffUntil = 0.0f;
    Keys m_keys;
    Seen m_seen;
};

void Player::Watch()
{
    malrek::MalrekTopLevelBehavior* root = Root();
    if (root && root->Health()) {
        const float health = root->Health()->Health();
        if (m_seen.startHealth < 0.0f)
            m_seen.startHealth = health;
        m_seen.lowestHealth = std::min(m_seen.lowestHealth, health);
    }
    if (root && root->Lore() && m_seen.startLore < 0.0f)
        m_seen.startLore = root->Lore()->Lore();
    // The guard swung at malrek: its blow was announced to him, or its attack swung within his reach.
    Creature* guardCreature = Named("guard");
    if (root && guardCreature && (root->State().incomingAttack.attacker == guardCreature || GuardSwings(96.0f)))
        m_seen.guardSwung = true;
    if (Smonsterscript* guard = Monster("guard")) {
        const float health = MonsterHealth("guard");
        if (m_seen.guardStartHealth < 0.0f)
            m_seen.guardStartHealth = health;
        m_seen.guardLowestHealth = std::min(m_seen.guardLowestHealth, health);
        m_seen.guardAttacked = m_seen.guardAttacked || guard->AIStateNow() == Smonsterscript::Hunt_aiState;
        m_seen.guardDied = m_seen.guardDied || guard->AIStateNow() == Smonsterscript::Death_aiState;
    }
    if (Smonsterscript* watchman = Monster("watchman"))
        m_seen.watchmanRuptured =
            m_seen.watchmanRuptured || watchman->AIStateNow() == Smonsterscript::Ruptured_aiState;
}

void Player::TellWhatIsShown() const
{
    std::fprintf(stderr, "PlaysTheCryptThrough: malrek is in '%s'\n", Doing().c_str());
    if (Creature* player = Malrek())
        std::fprintf(stderr, "PlaysTheCryptThrough: malrek at (%.0f, %.0f, %.0f)\n", player->Position().x,
                     player->Position().y, player->Position().z);
    for (const char* name : {"guard", "watchman"})
        if (Creature* creature = Named(name))
            std::fprintf(stderr, "PlaysTheCryptThrough: the %s at (%.0f, %.0f, %.0f), health %.1f\n", name,
                         creature->Position().x, creature->Position().y, creature->Position().z, MonsterHealth(name));
    if (malrek::MalrekTopLevelBehavior* root = Root())
        std::fprintf(stderr, "PlaysTheCryptThrough: malrek's food in reach: '%s'\n",
                     root->State().bloodSuckCandidate.Get() ? root->State().bloodSuckCandidate.Get()->Name().CText()
                                                             : "");
    if (malrek::MalrekTopLevelBehavior* root = Root())
        if (const DarkGift* gift = root->State().GetSelectedGift())
            std::fprintf(stderr, "PlaysTheCryptThrough: the selected gift %d, ready %d, usable %d\n",
                         root->State().GetSelected(), gift->IsReady(), gift->CanUse());
    if (malrek::MalrekTopLevelBehavior* root = Root(); root && Named("guard")) {
        const malrek::MalrekState& state = root->State();
        const vyk::Vec3 d = Named("guard")->Position() - Malrek()->Position();
        std::fprintf(stderr,
                     "PlaysTheCryptThrough: malrek's flags %x (locked %d, hugging %d), interaction tests %s, the "
                     "guard %.0f away at %.2f from his heading\n",
                     state.flags, (state.flags & malrek::MalrekState::ActionLock) != 0,
                     (state.flags & malrek::MalrekState::WallHugging) != 0,
                     state.suppressInteractionTests ? "off" : "on", std::hypot(d.x, d.y),
                     WrapAngle(std::atan2(d.y, d.x) - Malrek()->Rotation().z));
    }
    // What the guard's body answers to a player looking for food.
    if (Creature* guard = Named("guard"); guard && Malrek()) {
        CreatureStateMsg state;
        guard->HandleMsg(state);
        BloodSuckQueryMsg feeding;
        const bool answered = guard->HandleMsg(feeding);
        InteractTestMsg test;
        test.player = Malrek();
        test.object = guard;
        const bool tested = guard->HandleMsg(test);
        std::fprintf(stderr,
                     "PlaysTheCryptThrough: the guard's state %d, feeding answer %d (%s), interactable %d (%s), "
                     "in sight %d\n",
                     state.state, feeding.answer, answered ? "answered" : "unanswered", test.interactable,
                     tested ? "answered" : "unanswered", vyk::HasLineOfSight(Malrek(), guard));
    }
    const GameMenu* page = MenuPage();
    if (!page)
        return;
    for (int32_t i = 0; i < page->ItemCount(); ++i) {
        const Text* text = page->Item(i)->GetText();
        std::fprintf(stderr, "PlaysTheCryptThrough: menu row %d%s: '%s'\n", i, i == page->SelectedIndex() ? " (selected)" : "",
                     text ? text->Source().CText() : "");
    }
}

bool Player::TurnTo(const vyk::Vec3& place)
{
    Creature* player = Malrek();
    if (!player)
        return false;
    const vyk::Vec3 at = player->Position();
    const float error = WrapAngle(std::atan2(place.y - at.y, place.x - at.x) - player->Rotation().z);
    if (std::fabs(error) < 0.12f)
        return true;
    m_keys.Hold(error > 0.0f ? Key::kLeft : Key::kRight);
    return false;
}

bool Player::Face(const vyk::Vec3& place, float reach, float angle)
{
    Creature* player = Malrek();
    if (!player)
        return false;
    const vyk::Vec3 at = player->Position();
    const float apart = Horizontal(at, place);
    const float off = WrapAngle(std::atan2(place.y - at.y, place.x - at.x) - player->Rotation().z);
    if (apart < reach && std::fabs(off) < angle && !m_backingOff)
        return true;
    const bool wasBackingOff = m_backingOff;
    m_backingOff =
        (m_backingOff || (apart < reach && m_gameTime >= m_noBackingOffUntil)) && apart < 2.0f * reach;
    if (m_backingOff && (!wasBackingOff || Horizontal(at, m_headwayAt) > 16.0f)) {
        m_headwayAt = at;
        m_headwayTime = m_gameTime;
    } else if (m_backingOff && m_gameTime - m_headwayTime > 0.5f) {
        m_backingOff = false;
        m_noBackingOffUntil = m_gameTime + 1.5f;
    }
    if (m_backingOff)
        RunTo(at + (at - place) * (2.5f * reach / std::max(apart, 1.0f)), 1.0f);
    else
        RunTo(place, 0.75f * reach);
    return false;
}

bool Player::RunTo(const vyk::Vec3& place, float reach)
{
    Creature* player = Malrek();
    if (!player)
        return false;
    const vyk::Vec3 at = player->Position();
    if (Horizontal(at, place) <= reach)
        return true;
    const float error = WrapAngle(std::atan2(place.y - at.y, place.x - at.x) - player->Rotation().z);
    if (std::fabs(error) > 0.12f)
        m_keys.Hold(error > 0.0f ? Key::kLeft : Key::kRight);
    if (std::fabs(error) < 1.0f)
        m_keys.Hold(Key::kForward);
    return false;
}

const GameMenu* Player::MenuPage() const
{
    GameSpecific* hook = Hook();
    if (hook && hook->FrontEndState() == GameSpecific::State_MainMenu && hook->FrontEndMenu())
        return hook->FrontEndMenu()->OpenPage();
    GameUI* ui = GetGameUI();
    auto* hud = ui ? dynamic_cast<HUD*>(ui->GetHUD()) : nullptr;
    return hud && hud->PausePages() ? hud->PausePages()->OpenPage() : nullptr;
}

bool Player::Choose(const char* words)
{
    const GameMenu* page = MenuPage();
    if (!page)
        return false;
    int32_t row = -1;
    for (int32_t i = 0; i < page->ItemCount() && row < 0; ++i) {
        const Text* text = page->Item(i)->GetText();
        if (text && Lower(text->Source().CText()).find(words) != std::string::npos)
            row = i;
    }
    if (row < 0)
        return false;
    if (row != page->SelectedIndex()) {
        m_keys.Tap(row < page->SelectedIndex() ? Key::kUp : Key::kDown);
        return false;
    }
    m_keys.Tap(Key::kEnter);
    return true;
}

bool Player::ChooseStartGame()
{
    if (StartGameMenuShown())
        return true;
    // The menu takes its keys once it has been up a moment: the choice is made again until it opens.
    GameSpecific* hook = Hook();
    if (hook && hook->FrontEndState() == GameSpecific::State_MainMenu && m_stepTime > 0.5f && m_stepFrames % 30 == 0)
        Choose("start");
    return false;
}

void Player::BuildSteps()
{
    const auto inGame = [] {
        GameSpecific* hook = Hook();
        return hook && hook->FrontEndState() == GameSpecific::State_InGame && !Hook()->FrontEndMenu();
    };
    m_steps = {
        {"the menu opens and start game is chosen", 20.0f, [this]() { return ChooseStartGame(); }},
        {"a new game is chosen", 5.0f,
         [this]() { return StartGameMenuShown() && m_stepTime > 0.8f && Choose("new"); }},
        {"manual blocking is chosen", 5.0f, [this]() { return m_stepTime > 0.3f && Choose("manual"); }},
        {"malrek stands in the crypt", 20.0f,
         [this, inGame]() { return inGame() && Doing() == "b_ready" && m_stepTime > 0.5f; }},
        {"malrek runs to the guard, who comes at him", 20.0f,
         [this]() {
             Creature* guard = Named("guard");
             return guard && (RunTo(guard->Position(), 110.0f) || m_seen.guardAttacked) &&
                    Horizontal(guard->Position(), Malrek()->Position()) < 200.0f;
         }},
        {"combat mode locks malrek on to the guard", 5.0f,
         [this]() {
             m_keys.Hold(Key::kCombat);
             malrek::MalrekTopLevelBehavior* root = Root();
             return root && root->State().engageTarget.Get() == Named("guard");
         }},
        {"malrek fights the guard until it dies", 40.0f,
         [this]() {
             Creature* guard = Named("guard");
             malrek::MalrekTopLevelBehavior* root = Root();
             if (m_seen.guardDied || !guard || !root)
                 return m_seen.guardDied;
             const float apart = Horizontal(guard->Position(), Malrek()->Position());
             // Without the lock the player turns to face the guard outside combat mode, then locks on again.
             if (root->State().engageTarget.Get() != guard) {
                 if (TurnTo(guard->Position()))
                     m_keys.Hold(Key::kCombat);
                 return false;
             }
             m_keys.Hold(Key::kCombat);
             // The stance faces the guard: forward closes in, then the attack key strikes.
             if (apart > 56.0f)
                 m_keys.Hold(Key::kForward);
             else if (m_stepFrames % 8 == 0)
                 m_keys.Tap(Key::kAttack);
             return false;
         }},
        {"malrek feeds on the guard's body", 20.0f,
         [this]() {
             malrek::MalrekTopLevelBehavior* root = Root();
             Creature* guard = Named("guard");
             if (!root || !guard)
                 return false;
             if (Doing() == "b_bloodsuck" || Doing() == "b_bloodsuckfinish")
                 return false;
             if (root->Lore()->Lore() > m_seen.startLore) {
                 m_seen.loreAfterFeeding = root->Lore()->Lore();
                 m_seen.healthAfterFeeding = root->Health()->Health();
                 return true;
             }
             // Beside the body and facing it (the feed reaches 80, within 60 degrees of the heading) the feed
             // key bites.
             if (Face(guard->Position(), 64.0f, 0.8f) && Doing() == "b_ready" && m_stepFrames % 20 == 0)
                 m_keys.Tap(Key::kUse);
             return false;
         }},
        {"malrek ruptures the watchman", 20.0f,
         [this]() {
             Creature* watchman = Named("watchman");
             malrek::MalrekTopLevelBehavior* root = Root();
             if (!watchman || !root)
                 return false;
             if (m_stepFrames == 1) {
                 m_keys.Tap(Key::kRupture);
                 return false;
             }
             if (m_seen.watchmanRuptured)
                 return true;
             // Locked on to the watchman in combat mode, the gift button ruptures it.
             if (root->State().engageTarget.Get() == watchman) {
                 m_keys.Hold(Key::kCombat);
                 if (m_stepFrames % 20 == 0)
                     m_keys.Tap(Key::kGift);
             } else if (Face(watchman->Position(), 160.0f, 0.3f)) {
                 m_keys.Hold(Key::kCombat);
             }
             return false;
         }},
        {"malrek runs to the ladder's line east of it", 20.0f,
         [this]() { return RunTo({0.0f, 560.0f, 0.0f}, 32.0f); }},
        {"malrek runs west along the line onto the ladder and climbs it onto the gallery", 20.0f,
         [this]() {
             Creature* player = Malrek();
             const std::string doing = Doing();
             // Steering for a point on the ladder's line a little ahead brings the run onto the line, and
             // pushing at the ladder grabs it; forward then climbs it and over its top.
             if (doing.find("ladder") == std::string::npos && player->Position().z < 8.0f)
                 RunTo({player->Position().x - 64.0f, 576.0f, 0.0f}, 1.0f);
             else
                 m_keys.Hold(Key::kForward);
             return player->Position().z > 120.0f && doing.find("ladder") == std::string::npos;
         }},
        {"the checkpoint at the ladder's top is reached and the intro plays", 30.0f,
         [this]() {
             Creature* checkpoint = Named("crypt_cp1");
             SavedGameData* game = SavedGameManager::Instance()->CurrentGame();
             if (!checkpoint || !game)
                 return false;
             m_seen.checkpoint = checkpoint->Position();
             return game->checkpoint.checkpoint == "crypt_cp1" && Input::Instance()->IsEnabled() &&
                    m_stepTime > 2.0f;
         }},
        {"the pause pages open", 5.0f,
         [this]() {
             if (MenuPage())
                 return true;
             if (m_stepFrames % 30 == 0)
                 m_keys.Tap(Key::kEscape);
             return false;
         }},
        {"the pause pages' save game is chosen", 5.0f,
         [this]() { return m_stepTime > 0.3f && Choose("save"); }},
        {"a new saved game is written", 10.0f,
         [this]() {
             SaveSlotList saves(vyk::AllocKind::Ui);
             if (SavedGameManager::Instance()->ScanSaves(0, saves) && saves.Count() == 1) {
                 m_seen.savedCheckpoint = saves[0].checkpoint.checkpoint.CText();
                 return true;
             }
             // The list shows once the dialog has looked for saved games.
             if (m_stepTime > 0.8f && m_stepFrames % 15 == 0)
                 Choose("new saved game");
             return false;
         }},
        {"the pause pages' main menu is chosen", 10.0f,
         [this]() { return m_stepTime > 0.5f && m_stepFrames % 10 == 0 && Choose("main menu"); }},
        {"yes, back to the main menu", 20.0f,
         [this]() {
             GameSpecific* hook = Hook();
             if (hook && hook->FrontEndState() == GameSpecific::State_MainMenu)
                 return true;
             // A page takes its keys once it has been up a moment.
             if (m_stepFrames % 15 == 0)
                 Choose("yes");
             return false;
         }},
        {"start game is chosen", 20.0f, [this]() { return ChooseStartGame(); }},
        {"the save is chosen", 5.0f,
         [this]() { return StartGameMenuShown() && m_stepTime > 0.8f && Choose("testcrypt"); }},
        {"malrek stands in the crypt again", 20.0f,
         [this, inGame]() {
             if (!inGame() || SavedGameManager::Instance()->IsRestoring() || m_stepTime < 1.0f || !Malrek())
                 return false;
             m_seen.loadedAt = Malrek()->Position();
             return true;
         }},
    };
}

bool Player::Check() const
{
    bool good = true;
    const auto expect = [&](bool holds, const char* what) {
        if (!holds)
            std::fprintf(stderr, "PlaysTheCryptThrough: %s\n", what);
        good = good && holds;
    };
    expect(m_seen.guardAttacked, "the guard never hunted malrek");
    expect(m_seen.guardLowestHealth < m_seen.guardStartHealth, "no blow of malrek landed on the guard");
    expect(m_seen.guardDied, "the guard did not die");
    expect(m_seen.guardSwung, "the guard never swung at malrek");
    expect(m_seen.healthAfterFeeding != m_seen.startHealth,
           "the fight and the feeding left malrek's health as it was");
    expect(m_seen.loreAfterFeeding > m_seen.startLore, "feeding on the guard raised no lore");
    expect(m_seen.watchmanRuptured, "the rupture did not strike the watchman");
    expect(m_seen.savedCheckpoint == "crypt_cp1", "the save does not hold the checkpoint crypt_cp1");
    expect(Horizontal(m_seen.loadedAt, m_seen.checkpoint) < 48.0f, "the load did not put malrek at the checkpoint");
    std::fprintf(stderr,
                 "PlaysTheCryptThrough: malrek's health %.1f, lowest %.1f, after feeding %.1f; lore %.1f, after "
                 "feeding %.1f; the guard's health %.1f, lowest %.1f; saved at '%s'; loaded at (%.0f, %.0f)\n",
                 m_seen.startHealth, m_seen.lowestHealth, m_seen.healthAfterFeeding, m_seen.startLore,
                 m_seen.loreAfterFeeding, m_seen.guardStartHealth, m_seen.guardLowestHealth,
                 m_seen.savedCheckpoint.c_str(), m_seen.loadedAt.x, m_seen.loadedAt.y);
    return good;
}

// The game's main layer with the player in front of it: the player's keys go in before each frame, and
// the loop ends once the play is over. Each frame is a 60th of a second of game time however long the
// machine takes to run it, so that the play goes the same way on a busy machine as on an idle one.
class PlayerAtTheKeys : public vyk::ProcessLayer {
public:
    static constexpr float kFrameTime = 1.0f / 60.0f;

    PlayerAtTheKeys(vyk::ProcessLayer* game, Player& player) : m_game(game), m_player(player) {}
    ~PlayerAtTheKeys() override { vyk::ProcessLayer::Delete(m_game); }

    void Update(float) override
    {
        m_player.Frame(kFrameTime);
        m_game->Update(kFrameTime);
    }
    bool IsFinished() override { return m_player.Done() || m_game->IsFinished(); }
    float ExcludedTime() override { return m_game->ExcludedTime(); }
    void Draw() override { m_game->Draw(); }
    void Paint() override { m_game->Paint(); }

private:
    vyk::ProcessLayer* m_game;
    Player& m_player;
};

Player& ThePlayer()
{
    static Player player;
    return player;
}

class PlayedGame : public Game {
public:
    vyk::ProcessLayer* CreateMainLayer() override
    {
        vyk::ProcessLayer* layer = Game::CreateMainLayer();
        return layer ? new PlayerAtTheKeys(layer, ThePlayer()) : nullptr;
    }
};

} // namespace

int main(int argc, char** argv)
{
    const int exitCode = RunGame(vyk::GameBase::Create<PlayedGame>(), argc, argv);
    const bool played = ThePlayer().Done() && !ThePlayer().Failed() && ThePlayer().Check();
    return exitCode != 0 ? exitCode : played ? 0 : 1;
}
