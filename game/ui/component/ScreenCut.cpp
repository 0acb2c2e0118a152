#include "game/ui/component/ScreenCut.h"

#include "vykRender/device/RenderDevice.h"
#include "vykRender/pc/TiledImage.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/message/CommonMsgs.h"

#include <algorithm>

namespace {

// A colour channel in 0..1 as a byte.
uint32_t Channel(float value)
{
    return uint32_t(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// The device's 0xAARRGGBB colour.
uint32_t DeviceColour(const vyk::Vec4& colour)
{
    return Channel(colour.w) << 24 | Channel(colour.x) << 16 | Channel(colour.y) << 8 | Channel(colour.z);
}

// Below this the cut's alpha no longer shows.
bool AlphaShows(const vyk::Vec4& colour)
{
    return !(colour.w < 0.001f);
}

} // namespace

// The engine's timed ramp over colours, started from the colour on screen.
class ScreenCut::Fade : public vyk::TimedRamp<vyk::Vec4> {
public:
    Fade(const vyk::Vec4& from, const vyk::Array<float>& durations, const vyk::Array<vyk::Vec4>& colours, bool loop)
        : TimedRamp(from, loop ? vyk::RampMode::Loop : vyk::RampMode::Once)
    {
        const int32_t count = std::min(durations.Count(), colours.Count());
        m_keys.Reserve(count);
        for (int32_t i = 0; i < count; ++i)
            m_keys.Add(Key{durations[i], colours[i]});
    }

    vyk::Vec4 Advance(float dt) { return TimedRamp::Advance(dt, AlphaShows); }
};

ScreenCut::ScreenCut() = default;

ScreenCut::~ScreenCut() = default;

void ScreenCut::Start(const vyk::Array<float>& durations, const vyk::Array<vyk::Vec4>& colours, bool loop)
{
    m_fade = std::make_unique<Fade>(m_colour, durations, colours, loop);
}

void ScreenCut::Init(const InitArgs& args)
{
    Component::Init(args);
    m_fade.reset();
    m_enabled = true;
}

void ScreenCut::Update(float dt)
{
    if (!m_enabled || !m_fade || m_frozen)
        return;
    m_colour = m_fade->Advance(dt);
    Show(m_fade->IsRunning());
}

void ScreenCut::Draw()
{
    vyk::RenderDevice* device = vyk::RenderDevice::Instance();
    if (!m_shown || !device)
        return;
    const uint32_t colour = DeviceColour(m_colour);
    // Corners top-left, top-right, bottom-left, bottom-right; slot 0 draws untextured.
    const vyk::TiledVertex quad[4] = {
        {-1.0f, -1.0f, 0.0f, colour, 0.0f, 0.0f},
        {1.0f, -1.0f, 0.0f, colour, 1.0f, 0.0f},
        {-1.0f, 1.0f, 0.0f, colour, 0.0f, 1.0f},
        {1.0f, 1.0f, 0.0f, colour, 1.0f, 1.0f},
    };
    device->DrawScreenQuad(quad, 0, vyk::RenderDevice::kScreenQuadNoAlphaTest);
}

void ScreenCut::OnActivate()
{
    m_fade.reset();
    m_colour = vyk::Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    m_frozen = false;
    Show(false);
}

bool ScreenCut::HandleStartScreenCut(vyk::StartScreenCutMsg& msg)
{
    // A cut in a tree is started by the component that owns it (the game UI), which also hears the
    // message when it is broadcast to every creature: the cut would start twice.
    if (Parent())
        return false;
    Start(msg.durations, msg.colours, msg.flag != 0);
    return true;
}

bool ScreenCut::IsFading() const
{
    return m_fade && m_fade->IsRunning();
}

void ScreenCut::Show(bool shown)
{
    m_shown = shown;
    if (Creature* entity = Entity())
        entity->SetHidden(!shown);
}
