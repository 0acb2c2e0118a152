#pragma once

// An AI creature of a hand-built class on the actor fixture: the class tune image and the guard started on
// "toplevelai" with the crowd and missile registries about it.

#include "game/ai/actor/ActorPrimitives.h"
#include "game/ai/actor/MonsterTune.h"
#include "game/ai/states/CrowdControl.h"
#include "game/ai/tests/ActorFixture.h"
#include "game/ai/toplevel/TopLevelAIBehavior.h"
#include "game/messages/AttachedMissileRegistry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace aitest {

// A class tune image built by hand: a sword for the weapons, a combat range of 300, hit sounds, the
// special-attack word, two selection highlights and one target highlight.
class MonsterClassImage {
public:
    MonsterClassImage()
    {
        using namespace MonsterTuneLayout;
        bytes.resize(size_t(kEnd));
        Put(0, 80.0f);
        PutText(offsetof(MonsterTuneRecord, weapons), "sword");
        Put(offsetof(MonsterTuneRecord, weapons) + 4, int32_t(4));  // primary attach
        Put(offsetof(MonsterTuneRecord, weapons) + 28, int32_t(12)); // hand attach
        Put(offsetof(MonsterTuneRecord, shadow), int32_t(0));
        Put(MonsterTune::kCombatOffset + MeleeCombatTune::kCombatRadius, 300.0f);
        PutText(kReaction + ReactionBlock::kHitSounds + 4 * (1 * 5 + 2), "hit_sword_2");
        Put(kHighlight + HighlightBlock::kCharmBone, int32_t(7));
        Put(kHighlight + HighlightBlock::kTelekinesisBone, int32_t(9));
        PutEntries(kHighlight + HighlightBlock::kSelectionEntries, {{0.5f, 1, 0, 0, 0.25f}, {1.0f, 0, 1, 0, 0.5f}});
        PutEntries(kHighlight + HighlightBlock::kTargetEntries, {{0.25f, 0, 0, 1, 1.0f}});
    }
    template <class T>
    void Put(int64_t offset, T value)
    {
        std::memcpy(bytes.data() + offset, &value, sizeof value);
    }
    void PutText(int64_t slot, const char* text)
    {
        Put(slot, int32_t(bytes.size()));
        bytes.insert(bytes.end(), text, text + std::strlen(text) + 1);
    }
    void PutEntries(int64_t slot, const std::vector<HighlightEntry>& entries)
    {
        Put(slot, int32_t(bytes.size()));
        Put(slot + 4, int32_t(entries.size()));
        for (const HighlightEntry& entry : entries) {
            const auto* raw = reinterpret_cast<const uint8_t*>(&entry);
            bytes.insert(bytes.end(), raw, raw + sizeof entry);
        }
    }
    // A registered class of its own name ("guardclass1", "guardclass2"...) owning a copy of the image.
    CreatureFactory* MakeClass() const
    {
        static int32_t made = 0;
        const std::string name = "guardclass" + std::to_string(++made);
        void* tune = operator new(bytes.size());
        std::memcpy(tune, bytes.data(), bytes.size());
        auto* factory = new CreatureFactory(vyk::String::FromText(name.c_str()), nullptr, nullptr,
                                            vyk::String::FromText("toplevelai"), tune, vyk::String(), vyk::String(),
                                            {}, nullptr, {});
        factory->SetTuneDataSize(int32_t(bytes.size()));
        return factory;
    }

    std::vector<uint8_t> bytes;
};

class MonsterFixture : public ActorFixture {
protected:
    MonsterFixture()
    {
        RegisterActorBehaviors();
        AddWeaponClass("sword", 1);
        CrowdControl::Create();
        AttachedMissileRegistry::Create();
    }
    ~MonsterFixture() override
    {
        AttachedMissileRegistry::Destroy();
        CrowdControl::Destroy();
    }
    // A guard of the class image, started by the registered "toplevelai".
    TopLevelAIBehavior* StartGuard(const MonsterClassImage& image, const vyk::Vec3& at = {})
    {
        guard = MakeCreature("guard", at, 0.0f, image.MakeClass());
        vyk::BehaviorCreator creator = behaviors->FindName("toplevelai");
        EXPECT_NE(creator, nullptr);
        return static_cast<TopLevelAIBehavior*>(vyk::CreateBehavior(guard, creator, nullptr, nullptr));
    }

    Creature* guard = nullptr;
};

} // namespace aitest
