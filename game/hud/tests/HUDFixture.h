#pragma once

// A game UI and its HUD built from plain test entities in place of the UI region "ui/hud", over a player
// state whose lore levels are {10 lore, 100 health}, {25, 150}, {50, 200}.

#include "game/hud/HilitComponent.h"
#include "game/hud/HUD.h"
#include "game/hud/HUDDarkGifts.h"
#include "game/hud/HUDElements.h"
#include "game/hud/HUDHealthBar.h"
#include "game/hud/HUDHintPopup.h"
#include "game/hud/HUDLoreBar.h"
#include "game/hud/HUDWeaponIcon.h"
#include "game/player/lore/MalrekHealth.h"
#include "game/player/lore/MalrekLore.h"
#include "game/player/state/MalrekState.h"
#include "game/player/state/MalrekTuning.h"
#include "game/player/tests/MalrekClassImage.h"
#include "game/ui/component/PauseFade.h"
#include "game/ui/component/ScreenCut.h"
#include "tests/support/HudButtons.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedService.h"
#include "tests/support/SymbolScope.h"
#include "vykApp/system/PcSettings.h"
#include "vykScene/hook/GameSpecificSceneBase.h"
#include "vykScene/behavior/Behavior.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykSys/math/Vec3.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

// The test's stand-in for the game's hook: the HUD's drips and drops listen to it, and the pause pages
// return to the main menu through it.
class HUDTestHook : public GameSpecificSceneBase {
public:
    HUDTestHook() { SetGameSpecific(this); }
    ~HUDTestHook() override { SetGameSpecific(nullptr); }
    HUDTestHook(const HUDTestHook&) = delete;
    HUDTestHook& operator=(const HUDTestHook&) = delete;

    void AddAssetPaths() override {}
    void RegisterStartup() override {}
    void ReturnToMainMenu() override { ++returnsToMainMenu; }
    void TellLevelChange() { Notify(&GameSpecificListener::OnLevelChange); }

    int32_t returnsToMainMenu = 0;
};

class HUDFixture : public ::testing::Test {
protected:
    using Creator = vyk::Behavior* (*)();

    // One raw entity of the region: its instance name, the component class it names and where it stands.
    struct RawEntry {
        std::string name;
        Creator creator;
        vyk::Vec3 position{0.0f, 0.0f, 0.0f};
    };

    template <class T>
    static vyk::Behavior* Make()
    {
        return new (vyk::AllocKind::Ui) T;
    }

    // Every named component of the region, of its class; the lore glass stands at (0, 10, 0), the lore
    // bottom at (0, 40, 0), the lore bar and the health bar at (0, 100, 0) and (50, 100, 0), and every
    // weapon's sub-icon is there.
    static std::vector<RawEntry> FullRegion()
    {
        std::vector<RawEntry> entries = {
            {"ui_hud_health_bar", Make<HUDHealthBar>, {50.0f, 100.0f, 0.0f}},
            {"ui_hud_lore_bar", Make<HUDLoreBar>, {0.0f, 100.0f, 0.0f}},
            {"ui_hud_lore_glass", Make<Component>, {0.0f, 10.0f, 0.0f}},
            {"ui_hud_lore_bottom", Make<Component>, {0.0f, 40.0f, 0.0f}},
            {"ui_hud_rage_bar", Make<HUDRageBar>},
            {"ui_hud_intent_glow", Make<HUDAwarenessGlow>},
            {"ui_hud_darkgift_icon", Make<HUDDarkGiftIcon>},
            {"ui_hud_anim_charm_haze", Make<HUDCharmHaze>},
            {"ui_hud_hilit_health_bar", Make<HilitComponent>},
            {"ui_hud_hilit_lore_bar", Make<HilitComponent>},
            {"ui_hud_hilit_rage_bar", Make<HilitComponent>},
            {"ui_hud_hilit_dark_gift_icon", Make<HilitComponent>},
            {"ui_hud_enemy_health_bar", Make<HUDEnemyHealthBar>},
            {"ui_hud_enemy_health_glass", Make<Component>},
            {"ui_hud_enemy_health_bottom", Make<Component>},
            {"ui_hud_enemy_icon", Make<HUDEnemyIcon>},
            {"ui_hud_screen_cut", Make<ScreenCut>},
            {"ui_hud_letterbox", Make<ScreenCut>},
            {"ui_hud_pause_fade", Make<PauseFade>},
            {"ui_hud_backdrop", Make<Component>},
        };
        for (const HUDWeaponIcon::Row& row : HUDWeaponIcon::kRows)
            entries.push_back({row.componentName, Make<HUDWeaponIcon::SubIcon>});
        return entries;
    }

    HUDFixture()
    {
        settings->SetDefaults();
        image.levels = {{10.0f, 100.0f}, {25.0f, 150.0f}, {50.0f, 200.0f}};
        image.record.healthRiseRate = 1000.0f;
        image.record.healthFallRate = 1000.0f;
        image.record.loreRiseRate = 1000.0f;
        bytes = image.Build();
        state.SetClassData(MalrekClassData(bytes.data(), int32_t(bytes.size()), vyk::String::FromText("malrek")));
        state.SetHealthAndLore(&health, &lore);
        // The last level: the lore never rises, so neither does the health.
        lore.SetLevel(2, 0.0f);
        ui.Init(Component::InitArgs());
        s_entityTypes = {{HUD::kSelectorType, Make<HUDDarkGiftSelector>}, {HUD::kHintPopupType, Make<HUDHintPopup>}};
    }
    ~HUDFixture() override
    {
        hud.reset();
        s_creators.clear();
        s_darkGiftRegion = DarkGiftRegion();
    }

    // A raw entity of each entry, in order.
    static RawComponentList RawList(const std::vector<RawEntry>& entries)
    {
        RawComponentList raws(vyk::AllocKind::Ui);
        for (const RawEntry& entry : entries) {
            Creature* entity = NewEntity(entry.name, entry.creator, entry.position);
            raws.Add(RawComponent{vyk::String::FromText(entry.name.c_str()), entity});
        }
        return raws;
    }
    // The HUD over the entries.
    void BuildHUD(const std::vector<RawEntry>& entries = FullRegion())
    {
        RawComponentList raws = RawList(entries);
        BuildHUD(raws);
    }
    void BuildHUD(RawComponentList& raws)
    {
        hud = std::make_unique<HUD>();
        HUD::InitArgs args;
        args.ui = &ui;
        hud->Init(args, raws, kBuilders);
    }
    // Player state, HUD mode, and the HUD's mode.
    void Play(int32_t mode = HUD::kModePlayer)
    {
        ui.SetPlayerState(&state);
        ui.SetMode(GameUI::kModeHUD);
        hud->SetActive(mode);
    }
    void Frames(int32_t count, float dt)
    {
        for (int32_t i = 0; i < count; ++i) {
            buttons.Frame();
            lore.Update(dt);
            health.Update(dt);
            ui.UpdateTree(dt);
        }
    }

    static Creature* NewEntity(const std::string& name, Creator creator, const vyk::Vec3& position = {})
    {
        CreatureCreateInfo info;
        const vyk::String text = vyk::String::FromText(name.c_str());
        info.name = &text;
        info.position = &position;
        auto* entity = ::new (vyk::AllocKind::Creature) Creature(info);
        s_entities.push_back(std::unique_ptr<Creature, EntityDeleter>(entity));
        s_creators[entity] = creator;
        return entity;
    }

    struct EntityDeleter {
        void operator()(Creature* entity) const { delete entity; }
    };

    static Creature* CreateEntity(const char* typeName)
    {
        const auto found = s_entityTypes.find(typeName);
        return found == s_entityTypes.end() ? nullptr : NewEntity(typeName, found->second);
    }
    static Component* BuildComponent(Creature* entity, const Component::InitArgs* args)
    {
        const auto found = s_creators.find(entity);
        if (found == s_creators.end() || !found->second)
            return nullptr;
        auto* component = dynamic_cast<Component*>(found->second());
        entity->SetTopBehavior(component);
        component->SetCreature(entity);
        const Component::InitArgs plain;
        component->Init(args ? *args : plain);
        return component;
    }
    // The selector's region "ui/darkgifts": the ring and an icon for each gift; other regions are empty.
    static std::vector<RawEntry> DarkGiftRegion()
    {
        std::vector<RawEntry> entries = {{HUDDarkGiftSelector::kRingName, Make<Component>}};
        for (const char* name : HUDDarkGiftSelector::kIconNames)
            entries.push_back({name, Make<HUDDarkGiftSelectorIcon>});
        return entries;
    }
    static RawComponentList LoadRegion(const char* regionName)
    {
        if (std::string(regionName) == HUDDarkGiftSelector::kRegionName)
            return RawList(s_darkGiftRegion);
        return RawComponentList(vyk::AllocKind::Ui);
    }
    static constexpr HUD::Builders kBuilders = {CreateEntity, BuildComponent, LoadRegion};
    static inline std::vector<RawEntry> s_darkGiftRegion = DarkGiftRegion();

    static inline std::map<const Creature*, Creator> s_creators;
    static inline std::map<std::string, Creator> s_entityTypes;
    // Ended after the HUD, before the services.
    static inline std::vector<std::unique_ptr<Creature, EntityDeleter>> s_entities;

    SymbolScope symbols;
    LogCapture log;
    vyktest::ScopedService<PcSettings> settings;
    HudButtons buttons;
    vyktest::ScopedService<vyk::CreatureTick> tick;
    HUDTestHook hook;
    MalrekClassImage image;
    std::vector<uint8_t> bytes;
    malrek::MalrekState state{new MalrekTuning};
    MalrekHealth health{&state};
    MalrekLore lore{nullptr, &state};
    GameUI ui;
    std::unique_ptr<HUD> hud;

public:
    // The entities go before the tick that lists them.
    void TearDown() override
    {
        hud.reset();
        ui.SetPlayerState(nullptr);
        s_entities.clear();
    }
};
