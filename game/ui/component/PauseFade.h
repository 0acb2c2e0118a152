#pragma once

#include "game/ui/component/Component.h"

// The veil over the world during the in-game pause: shown exactly while paused.
class PauseFade : public Component {
public:
    // Starts hidden, not paused.
    void Init(const InitArgs& args) override;
    void SetPaused(bool paused);
    bool IsPaused() const { return m_paused; }

    using Component::Init;

private:
    bool m_paused = false;
};
