#pragma once

#include "game/hud/ModeHUDComponent.h"
#include "vykSys/containers/GenericNotifier.h"

#include <cstdint>

class HUDDarkGiftSelector;

// The dark-gift elements' common ground: the frame of the icon texture that shows a gift.
class DarkGiftSpecific {};

// Told when the dark-gift selector opens and closes.
class HUDDarkGiftSelectorListener {
public:
    virtual ~HUDDarkGiftSelectorListener() = default;
    virtual void Opened(HUDDarkGiftSelector* /*selector*/) {}
    virtual void Closed(HUDDarkGiftSelector* /*selector*/) {}
};

// The wheel the player chooses a dark gift on; while it is open the world stands still. It is made by the
// HUD from its own entity type and told of the UI that owns it.
class HUDDarkGiftSelector : public GameUIAccessor,
                            public DarkGiftSpecific,
                            public vyk::GenericNotifier<HUDDarkGiftSelectorListener> {
public:
    struct InitArgs : Component::InitArgs {
        UI* ui = nullptr;
    };

    // Opens the wheel and tells the listeners; nothing when it is open.
    void Open();
    // Closes the wheel and tells the listeners; nothing when it is closed.
    void Close();
    bool IsOpen() const { return m_open; }

private:
    bool m_open = false;
};

// The icon of the selected dark gift.
class HUDDarkGiftIcon : public MalrekModeHUDComponent, public DarkGiftSpecific {
public:
    // The gift shown, -1 for none.
    void SetGift(int32_t gift) { m_gift = gift; }
    int32_t Gift() const { return m_gift; }

private:
    int32_t m_gift = -1;
};

// One gift's place on the selector.
class HUDDarkGiftSelectorIcon : public GameUIAccessor, public DarkGiftSpecific {};
