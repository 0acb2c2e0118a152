#pragma once

#include "game/messages/ZR2CreatureBehavior.h"
#include "game/world/collectables/Suckable.h"
#include "vykScene/creature/WeakCreature.h"
#include "vykScene/template/StructImage.h"

#include <cstdint>

class Creature;

// The words of a collectable class's tune record (its header, such as bloodvialTune.h): the collectable
// type (0 untuned), the bone a feeding player drinks from, the four lumps of its contents, the seconds they
// take to drain and the class of its companion creature (the visible object beside it; none for empty). A
// short image reads 0 and no name.
class CollectableTune {
public:
    CollectableTune() = default;
    CollectableTune(const void* image, int32_t size) : m_image(image, size) {}

    int32_t CollectableType() const { return m_image.Word(0); }
    int32_t Bone() const { return m_image.Word(4); }
    float Lump(Suckable::Quantity quantity) const { return m_image.Float(8 + int64_t(quantity) * 4); }
    float DrainTime() const { return m_image.Float(24); }
    const char* CompanionClass() const { return m_image.Text(28); }

private:
    vyk::StructImageView m_image;
};

// A collectable ("collectable"): an object in the level the player feeds on like a victim. It reports
// itself as food, can be fed on until its contents are used up, and tells its script how each draw ended:
// method 2 (the collector holds exactly one weapon) or 3 when the first draw completes, 1 when a draw stops
// with contents left, 4 when it stops with none. Its companion creature is hidden while drawn from, shown
// again when contents remain and deleted with the last of them. A completed draw counts only while the
// collectable is full, and only with a tuned type; a stopped draw only after one completed.
class CollectableBehavior : public SuckableBehavior<ZR2CreatureBehavior> {
public:
    static constexpr const char* kBehaviorName = "collectable";
    // The creature type of food, which the player's interaction search looks for.
    static constexpr int32_t kFoodType = 14;
    // The collectablescript methods.
    enum ScriptMethod : int32_t { kStoppedWithContents = 1, kCompletedOneWeapon = 2, kCompleted = 3, kUsedUp = 4 };
    enum State : int32_t { kFull, kDrawn, kStopped };

    // How the collectable reaches its script: with the creature and the method. The default calls the
    // creature's script method of that number when the script is a "collectablescript".
    using ScriptHook = void (*)(Creature& collectable, int32_t method);
    // Installs the hook (null restores the default); the previous one.
    static ScriptHook SetScriptHook(ScriptHook hook);
    static void CallCollectableScript(Creature& collectable, int32_t method);

    // The companion goes with the collectable.
    ~CollectableBehavior() override;
    vyk::String Name() override;
    void Init(const void* initData) override;

    bool HandleCreatureType(CreatureTypeMsg& msg) override;

    State GetState() const { return m_state; }
    const CollectableTune& Tune() const { return m_tune; }
    Creature* Companion() const { return m_companion.Get(); }

protected:
    // The tuned type, reported when untuned.
    int32_t VictimKind() override;
    int32_t VictimBone() override { return m_tune.Bone(); }
    void OnDrawCompleted(Creature* drawer) override;
    void OnDrawStopped(float ratio) override;

private:
    // Prints that the type is untuned; true when it is tuned.
    bool CheckTuned() const;
    void HideCompanion(bool hide);
    void CallScript(int32_t method);

    CollectableTune m_tune;
    WeakCreature m_companion;
    State m_state = kFull;
};
