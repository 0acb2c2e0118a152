/*
 * Plays frame flips and texture slides on a creature's model or a terrain. The setters keep at
 * most one cycle and one scroll for each material key; Update then moves them all on by the time
 * step, writes changed frames and transforms into the owner's render data, and asks for a single
 * rebuild at the end. The private helpers at the bottom choose between the creature's model
 * instance and the terrain, so the animation code need not know which it drives.
 */
#include "vykRender/fx/TextureAnimSet.h"

#include "vykRender/fx/CreatureRenderState.h"
#include "vykRender/model/AnimModelInst.h"
#include "vykRender/renderdata/RenderModelData.h"
#include "vykRender/vmo/VMOTerrain.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/Matrix.h"

#include <cmath>

namespace vyk {

namespace {

// Ping-pong turns a little short of the end, so that the frame or offset shown is never the end itself.
constexpr float kTurnBack = 0.01f;

} // namespace

// The override goes to the model instance the creature has at this moment; without one, nothing is
// applied.
TextureAnimSet::TextureAnimSet(CreatureRenderState* creature)
    : m_creature(creature), m_cycles(AllocKind::VykRender), m_scrolls(AllocKind::VykRender)
{
    RefCountPtr<RenderModelData> empty = new RenderModelData;
    ApplyRenderData(empty.Get());
}

TextureAnimSet::TextureAnimSet(VMOTerrain* terrain)
    : m_terrain(terrain), m_cycles(AllocKind::VykRender), m_scrolls(AllocKind::VykRender)
{
    RefCountPtr<RenderModelData> empty = new RenderModelData;
    ApplyRenderData(empty.Get());
}

FrameCycle* TextureAnimSet::FindCycle(int32_t key)
{
    for (FrameCycle& cycle : m_cycles) {
        if (cycle.key == key)
            return &cycle;
    }
    return nullptr;
}

void TextureAnimSet::SetFrameCycle(float speed, int32_t mode, int32_t key)
{
    if (FrameCycle* cycle = FindCycle(key)) {
        cycle->speed = speed;
        cycle->mode = mode;
        return;
    }
    // The frame count is read only here and later calls do not refresh it. A count of 0 leaves the
    // cycle idle in Advance.
    m_cycles.Add(FrameCycle{speed, 0.0f, key, mode, GetFrameCount(key)});
}

void TextureAnimSet::SetFrame(int32_t frame, int32_t key)
{
    if (FrameCycle* cycle = FindCycle(key)) {
        SetTextureFrame(key, frame, 0);
        ApplyRenderData(nullptr);
        // Without this the next Advance would go on from the old position and undo the chosen
        // frame.
        cycle->position = static_cast<float>(frame);
        return;
    }
    if (SetTextureFrame(key, frame, 0))
        ApplyRenderData(nullptr);
    else
        ReportRefused();
}

void TextureAnimSet::SetScroll(float period, float offsetX, float offsetY, int32_t mode, int32_t key)
{
    for (TextureScroll& scroll : m_scrolls) {
        if (scroll.key != key)
            continue;
        scroll.period = period;
        scroll.offsetX = offsetX;
        scroll.offsetY = offsetY;
        scroll.mode = mode;
        // Also restarts a scroll that had stopped or been refused.
        scroll.speed = 1.0f;
        return;
    }
    m_scrolls.Add(TextureScroll{period, 0.0f, 1.0f, offsetX, offsetY, key, mode});
}

void TextureAnimSet::Update(float dt)
{
    bool changed = false;
    // The |= still calls Advance when changed is already true, so no cycle or scroll misses its
    // step.
    for (FrameCycle& cycle : m_cycles)
        changed |= Advance(cycle, dt);
    for (TextureScroll& scroll : m_scrolls)
        changed |= Advance(scroll, dt);
    if (changed)
        ApplyRenderData(nullptr);
}

bool TextureAnimSet::Advance(FrameCycle& cycle, float dt)
{
    if (cycle.speed == 0.0f || cycle.frameCount == 0)
        return false;
    float old = cycle.position;
    float count = static_cast<float>(cycle.frameCount);
    float p = cycle.speed * dt + old;
    // With 8 frames and p = 8.3, once stops on frame 7, loop goes on at 0.3, and ping-pong turns
    // back to 7.69. Without kTurnBack, a p of exactly 8 would stay at 8, past the last frame.
    if (p >= count) {
        if (cycle.mode == TextureAnimMode::Once) {
            cycle.speed = 0.0f;
            p = count - 1.0f;
        } else if (cycle.mode == TextureAnimMode::Loop) {
            p -= count;
        } else {
            cycle.speed = -cycle.speed;
            p = 2.0f * count - p - kTurnBack;
        }
    } else if (p < 0.0f) {
        // Going below the start turns the direction round in every mode: -0.3 becomes 0.3.
        p = -p;
        cycle.speed = -cycle.speed;
    }
    int32_t frame = static_cast<int32_t>(p);
    // A long step can overshoot even after the turn: with 4 frames in ping-pong, p = 10 gives
    // -2.01, which restarts at 0. In a loop it gives 6, which shows frame 3 while the position
    // stays 6 for the next step to reduce.
    if (frame < 0) {
        frame = 0;
        p = 0.0f;
    } else if (frame >= cycle.frameCount) {
        frame = cycle.frameCount - 1;
    }
    cycle.position = p;
    // Compares whole frames, so moving within a frame costs no rebuild.
    if (frame == static_cast<int32_t>(old))
        return false;
    SetTextureFrame(cycle.key, frame, 0);
    return true;
}

bool TextureAnimSet::Advance(TextureScroll& scroll, float dt)
{
    if (scroll.speed == 0.0f)
        return false;
    float p = scroll.speed * dt + scroll.position;
    if (p >= scroll.period) {
        if (scroll.mode == TextureAnimMode::Once) {
            scroll.speed = 0.0f;
            scroll.position = scroll.period;
        } else if (scroll.mode == TextureAnimMode::Loop) {
            scroll.position = p - scroll.period;
        } else {
            scroll.speed = -scroll.speed;
            scroll.position = 2.0f * scroll.period - p - kTurnBack;
        }
    } else if (p < 0.0f) {
        scroll.position = -p;
        scroll.speed = -scroll.speed;
    } else {
        scroll.position = p;
    }
    // A pass of no length has nowhere to go: it stays at its start rather than dividing by 0.
    float f = scroll.period > 0.0f ? scroll.position / scroll.period : 0.0f;
    Matrix transform;
    // The offset grows with the share of the pass done: 0.5 seconds into a period of 2 gives a
    // quarter of it.
    transform.SetTranslation({f * scroll.offsetX, f * scroll.offsetY, 0.0f});
    if (!SetTextureTransform(scroll.key, transform, 0)) {
        ReportRefused();
        // Stopping the scroll keeps the message from coming back on each update.
        scroll.speed = 0.0f;
        return false;
    }
    return true;
}

void TextureAnimSet::ReportRefused() const
{
    DebugPrint("Can't animate textures on %s.  Turning off its animation.", OwnerName());
}

void TextureAnimSet::ApplyRenderData(RenderModelData* data)
{
    // The model instance is looked up on every call, so a creature whose instance has been
    // replaced is still reached.
    if (AnimModelInst* instance = m_creature ? m_creature->modelInst : nullptr)
        instance->SetRenderData(data);
    else if (m_terrain)
        m_terrain->SetRenderData(data);
}

int32_t TextureAnimSet::GetFrameCount(int32_t key) const
{
    if (AnimModelInst* instance = m_creature ? m_creature->modelInst : nullptr)
        return instance->GetTextureFrameCount(key, 0);
    // The counted pointer holds the terrain's data for the length of the call.
    RefCountPtr<RenderModelData> data = m_terrain ? m_terrain->GetRenderData() : nullptr;
    return data ? data->GetTextureFrameCount(key, 0) : 0;
}

bool TextureAnimSet::SetTextureFrame(int32_t key, int32_t frame, int32_t layer)
{
    if (AnimModelInst* instance = m_creature ? m_creature->modelInst : nullptr)
        return instance->SetTextureFrame(key, frame, layer);
    RefCountPtr<RenderModelData> data = m_terrain ? m_terrain->GetRenderData() : nullptr;
    return data && data->SetTextureFrame(key, frame, layer);
}

bool TextureAnimSet::SetTextureTransform(int32_t key, const Matrix& matrix, int32_t layer)
{
    if (AnimModelInst* instance = m_creature ? m_creature->modelInst : nullptr)
        return instance->SetTextureTransform(key, matrix, layer);
    RefCountPtr<RenderModelData> data = m_terrain ? m_terrain->GetRenderData() : nullptr;
    return data && data->SetTextureTransform(key, matrix, layer);
}

const char* TextureAnimSet::OwnerName() const
{
    // A creature is named even while it has no model instance.
    if (m_creature)
        return m_creature->name;
    if (m_terrain)
        return m_terrain->GetName().CText();
    return "";
}

} // namespace vyk
