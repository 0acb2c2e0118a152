#include "game/messages/AttachedMissileRegistry.h"

#include "game/messages/ZR2CreatureBehavior.h"
#include "vykScene/creature/Creature.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

std::vector<std::string> s_released;

// A missile's behaviour that notes, by its creature's tag, when it lets go.
class StuckMissile final : public ZR2CreatureBehavior, public AttachedMissile {
public:
    explicit StuckMissile(std::string tag) : m_tag(std::move(tag)) {}
    void ReleaseAttachment() override { s_released.push_back(m_tag); }

private:
    std::string m_tag;
};

struct CreatureDeleter {
    void operator()(Creature* creature) const { delete creature; }
};
using OwnedCreature = std::unique_ptr<Creature, CreatureDeleter>;

OwnedCreature MakeCreature(const char* missileTag = nullptr)
{
    CreatureCreateInfo info;
    OwnedCreature creature(::new (vyk::AllocKind::Creature) Creature(info));
    if (missileTag) {
        auto* behavior = new (vyk::AllocKind::Behaviors) StuckMissile(missileTag);
        creature->SetTopBehavior(behavior);
        behavior->SetCreature(creature.get());
    }
    return creature;
}

TEST(AttachedMissileRegistryTest, ReleasingATargetLetsGoOfItsMissilesInKeyOrderAndKeepsTheOthers)
{
    s_released.clear();
    // Outside the registry's life the operations do nothing.
    OwnedCreature target = MakeCreature();
    OwnedCreature other = MakeCreature();
    std::vector<OwnedCreature> missiles;
    for (const char* tag : {"a", "b", "c", "d"})
        missiles.push_back(MakeCreature(tag));
    AttachedMissileRegistry::Attach(missiles[0].get(), target.get());
    AttachedMissileRegistry::ReleaseTarget(target.get());
    EXPECT_TRUE(s_released.empty());

    AttachedMissileRegistry::Create();
    AttachedMissileRegistry& registry = *AttachedMissileRegistry::Instance();
    // a and c in the target, b in another creature, d first in the other and then moved into the target;
    // the deleted missile is passed over.
    AttachedMissileRegistry::Attach(missiles[0].get(), target.get());
    AttachedMissileRegistry::Attach(missiles[1].get(), other.get());
    AttachedMissileRegistry::Attach(missiles[2].get(), target.get());
    AttachedMissileRegistry::Attach(missiles[3].get(), other.get());
    AttachedMissileRegistry::Attach(missiles[3].get(), target.get());
    OwnedCreature gone = MakeCreature("gone");
    AttachedMissileRegistry::Attach(gone.get(), target.get());
    gone.reset();
    EXPECT_EQ(registry.Count(), 5);
    EXPECT_EQ(registry.TargetOf(missiles[3].get()), target.get());

    std::vector<std::string> expected;
    std::vector<std::pair<Creature*, std::string>> inTarget = {
        {missiles[0].get(), "a"}, {missiles[2].get(), "c"}, {missiles[3].get(), "d"}};
    std::sort(inTarget.begin(), inTarget.end());
    for (const auto& [missile, tag] : inTarget)
        expected.push_back(tag);
    AttachedMissileRegistry::ReleaseTarget(target.get());
    EXPECT_EQ(s_released, expected);
    EXPECT_EQ(registry.Count(), 1);
    EXPECT_EQ(registry.TargetOf(missiles[1].get()), other.get());

    // A missile that stays attached to nothing is kept until it is replaced.
    AttachedMissileRegistry::Attach(missiles[2].get(), nullptr);
    AttachedMissileRegistry::ReleaseTarget(target.get());
    EXPECT_TRUE(registry.Contains(missiles[2].get()));
    AttachedMissileRegistry::Destroy();
}

} // namespace
