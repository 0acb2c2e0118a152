#pragma once

#include "game/ui/component/Component.h"
#include "vykRender/fx/CreatureRamps.h"
#include "vykSys/containers/Array.h"
#include "vykSys/math/Vec4.h"

#include <memory>

// A full-screen colour that passes through key frames: each key a duration and the colour reached at its
// end, starting from the colour shown when the fade starts. The cut is shown while a fade runs; a fade
// that ends with alpha below 0.001 stops and hides it, one that ends visible keeps showing its last colour.
// While frozen the fade does not advance (the in-game pause holds it).
class ScreenCut : public Component {
public:
    ScreenCut();
    ~ScreenCut() override;

    // Starts a fade from the current colour through one key per duration, each to the colour of the same
    // index (a duration without a colour ends the keys). loop: the keys play again and again.
    void Start(const vyk::Array<float>& durations, const vyk::Array<vyk::Vec4>& colours, bool loop);

    // Clears the fade and enables the cut.
    void Init(const InitArgs& args) override;
    // Advances the fade unless frozen; shows or hides the cut by it.
    void Update(float dt) override;
    // A full-screen quad of the current colour while the cut is shown.
    void Draw() override;
    // Fade stopped, colour cleared, hidden, not frozen.
    void OnActivate() override;
    bool HandleStartScreenCut(vyk::StartScreenCutMsg& msg) override;

    using Component::Init;
    using Component::Start;
    using Component::Update;

    void SetFrozen(bool frozen) { m_frozen = frozen; }
    bool IsFrozen() const { return m_frozen; }
    bool IsFading() const;
    // Whether the cut shows, and in what colour.
    bool IsShown() const { return m_shown; }
    const vyk::Vec4& Colour() const { return m_colour; }

private:
    class Fade;

    void Show(bool shown);

    std::unique_ptr<Fade> m_fade;
    vyk::Vec4 m_colour{0.0f, 0.0f, 0.0f, 0.0f};
    bool m_frozen = false;
    bool m_shown = false;
    bool m_enabled = false;
};
