/*
 * Plays the blood drip at the health vial as a small state machine over texture frames, and lets
 * drops fall from it. A hurt reaches Trigger, which leaves it to the current state; Run then
 * enters the pending state and feeds it the frame time, so idle leads to swelling, swelling to a
 * wait, and the wait back to idle. The idle state belongs to the drip and is used again, while the
 * other two are made for one entry and delete themselves in Exit. A drop enters itself in a shared
 * list, runs in the HUD's drop layer and ends by deleting itself.
 */
#include "game/hud/HUDBloodDrip.h"

#include "game/hud/HUD.h"
#include "game/hud/HUDLayout.h"
#include "game/ui/component/RigidModelComponent.h"
#include "vykRender/model/AnimModelInst.h"
#include "vykRender/renderdata/RenderContext.h"
#include "vykScene/world/CellGroup.h"
#include "vykScene/world/CellMarker.h"
#include "vykSound/core/Sound.h"
#include "vykSound/core/SoundManager.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/text/Symbol.h"

#include <cmath>

namespace {

float FrameTime(uintptr_t argument)
{
    return *reinterpret_cast<const float*>(argument);
}

vyk::RenderContext* ContextOf(RigidModelComponent* component)
{
    return component ? component->ModelInstance().GetRenderContext() : nullptr;
}

// The drops falling now, so that the ones of a layer can be ended with it.
vyk::Array<HUDBloodDrop*>& LiveDrops()
{
    static vyk::Array<HUDBloodDrop*> drops(vyk::AllocKind::Ui);
    return drops;
}

} // namespace

void IdleHUDBloodDripState::Trigger()
{
    Entity()->SetPendingState(::new (vyk::AllocKind::Ui) SwellingHUDBloodDripState(Entity()), true);
}

SwellingHUDBloodDripState::SwellingHUDBloodDripState(HUDBloodDrip* drip) : HUDBloodDripState(drip)
{
    if (drip)
        drip->OverrideTexture();
}

void SwellingHUDBloodDripState::Enter()
{
    m_time = 0.0f;
}

void SwellingHUDBloodDripState::Exit()
{
    delete this;
}

void SwellingHUDBloodDripState::Trigger()
{
    // A fresh state instead of a reset clock: its m_dropped starts out false, so the restarted
    // swelling can let a drop fall of its own.
    Entity()->SetPendingState(::new (vyk::AllocKind::Ui) SwellingHUDBloodDripState(Entity()), true);
}

// A drop falls only in the frame whose time lies in the drop step's tenth of a second: frames longer than
// that may step over it, and that swelling lets no drop fall.
void SwellingHUDBloodDripState::Update(float dt)
{
    HUDBloodDrip* drip = Entity();
    m_time += dt;
    // Cut down to whole tenths of a second: at 0.35 seconds the step is 3, which shows frame 4 and
    // lets the drop fall. Frame 0 is the resting picture, hence the 1 added.
    const auto step = int32_t(kFramesPerSecond * m_time);
    if (1 + step < drip->FrameCount()) {
        drip->ShowFrame(1 + step);
        // At usual frame rates the same step comes up in several updates in a row; m_dropped keeps
        // that to one drop.
        if (!m_dropped && step == kDropStep) {
            drip->SpawnDrop();
            m_dropped = true;
        }
        return;
    }
    drip->ShowFrame(0);
    drip->SetPendingState(::new (vyk::AllocKind::Ui) WaitingHUDBloodDripState(drip), true);
}

void WaitingHUDBloodDripState::Enter()
{
    m_time = 0.0f;
}

void WaitingHUDBloodDripState::Exit()
{
    delete this;
}

void WaitingHUDBloodDripState::Update(float dt)
{
    m_time += dt;
    if (m_time >= kSeconds)
        Entity()->SetPendingState(Entity()->IdleState(), false);
}

HUDBloodDrip::HUDBloodDrip(const vyk::CellGroup* group)
{
    m_drip.reset(MakeMarkerComponent(group, kDripMarker));
    if (group)
        m_dropMarker = group->FindMarker(vyk::Symbol::FromText(kDropMarker));
    if (vyk::SoundManager* sounds = vyk::SoundManager::Instance())
        m_sound = sounds->GetSound(vyk::Symbol::FromText(kDripSound));
    // Without a model the count stays 0, so a swelling goes over to waiting at its first update
    // and lets no drop fall.
    if (vyk::RenderContext* context = ContextOf(m_drip.get()))
        m_frameCount = context->GetTextureFrameCount(kTextureKey, kTextureLayer);
    m_idle.reset(::new (vyk::AllocKind::Ui) IdleHUDBloodDripState(this));
}

HUDBloodDrip::~HUDBloodDrip()
{
    // Detach returns early when there is no vial, so the state is cleared here as well. It has to
    // happen before m_idle is destroyed, because the machine may still point at it.
    Detach();
    SetPendingState(nullptr, false);
    ApplyPendingState();
}

// Does not leave an earlier vial by itself; call Detach before moving the drip to another one.
void HUDBloodDrip::AttachTo(Component* vial)
{
    m_vial = vial;
    if (!vial)
        return;
    vial->Add(this);
    if (m_drip) {
        vial->AddChild(m_drip.get());
        m_drip->SetTransform(vial->GetTransform());
    }
    SetPendingState(m_idle.get(), false);
    // Applied at once, so that a hurt arriving before the first Run already finds the idle state.
    ApplyPendingState();
    if (GameSpecificBase* hook = GameSpecificBase::Instance())
        hook->AddListener(this);
}

void HUDBloodDrip::Detach()
{
    // Done ahead of the vial check, so the hook lets go of the drip even when it hangs on no vial.
    if (GameSpecificBase* hook = GameSpecificBase::Instance())
        hook->RemoveListener(this);
    if (!m_vial)
        return;
    SetPendingState(nullptr, false);
    ApplyPendingState();
    if (m_drip)
        m_vial->RemoveChild(m_drip.get());
    m_vial->Remove(this);
    m_vial = nullptr;
}

void HUDBloodDrip::Trigger()
{
    if (HUDBloodDripState* state = CurrentState())
        state->Trigger();
}

void HUDBloodDrip::Run(uintptr_t argument)
{
    if (m_drip && m_vial)
        m_drip->SetTransform(m_vial->GetTransform());
    // A hurt between two frames has merely queued a state. Entering it before the update gives a
    // new swelling this frame's time straight away.
    ApplyPendingState();
    if (HUDBloodDripState* state = CurrentState())
        state->Update(FrameTime(argument));
}

void HUDBloodDrip::OnLevelChange()
{
    ShowFrame(0);
    SetPendingState(m_idle.get(), false);
    // Enters idle now instead of in the next Run; a swelling or waiting state that was running
    // deletes itself on the way out.
    ApplyPendingState();
}

void HUDBloodDrip::ShowFrame(int32_t frame)
{
    m_shownFrame = frame;
    if (vyk::RenderContext* context = ContextOf(m_drip.get())) {
        context->SetTextureFrame(kTextureKey, frame, kTextureLayer);
        context->Commit();
    }
}

void HUDBloodDrip::OverrideTexture()
{
    if (vyk::RenderContext* context = ContextOf(m_drip.get()))
        context->OverrideMaterialLayer(kTextureKey, kTextureLayer);
}

void HUDBloodDrip::SpawnDrop()
{
    HUD* hud = HUDOf(::GetGameUI());
    Component* layer = hud ? hud->DropLayer() : nullptr;
    // Without a layer the sound and the listeners' notice are skipped along with the drop.
    if (!layer)
        return;
    auto* drop = ::new (vyk::AllocKind::Ui) HUDBloodDrop(m_dropMarker.Get());
    drop->Fall(layer, m_vial ? m_vial->GetTransform() : vyk::Matrix());
    if (m_sound)
        m_sound->PlayWithVolume(1.0f);
    Notify(&HUDBloodDripListener::DropSpawned, this, drop);
}

HUDBloodDrop::HUDBloodDrop(const vyk::CellMarker* marker)
{
    // A drop without a marker still runs out its lifetime and counts as live, with nothing to see.
    if (marker) {
        m_drop.reset(::new (vyk::AllocKind::Ui) RigidModelComponent(*marker));
        m_drop->Init(Component::InitArgs());
    }
    LiveDrops().Add(this);
}

HUDBloodDrop::~HUDBloodDrop()
{
    LiveDrops().RemoveFirst(this);
}

void HUDBloodDrop::Fall(Component* layer, const vyk::Matrix& from)
{
    m_layer = layer;
    if (m_drop) {
        m_drop->SetTransform(from);
        layer->AddChild(m_drop.get());
    }
    layer->Add(this);
    if (GameSpecificBase* hook = GameSpecificBase::Instance())
        hook->AddListener(this);
}

void HUDBloodDrop::Run(uintptr_t argument)
{
    const float dt = FrameTime(argument);
    m_age += dt;
    if (m_age >= kLifetime) {
        // End deletes the drop, so no member may be touched after it.
        End();
        return;
    }
    // The cap is reached after two seconds: at age 0.5 the speed is 250 units a second, from age 2
    // on it is 1000.
    const float speed = std::fmin(kAcceleration * m_age, kMaxSpeed);
    if (m_drop) {
        vyk::Matrix transform = m_drop->GetTransform();
        transform.PostTranslate(0.0f, -speed * dt, 0.0f);
        m_drop->SetTransform(transform);
    }
}

void HUDBloodDrop::End()
{
    if (GameSpecificBase* hook = GameSpecificBase::Instance())
        hook->RemoveListener(this);
    if (m_layer) {
        if (m_drop)
            m_layer->RemoveChild(m_drop.get());
        m_layer->Remove(this);
    }
    delete this;
}

void HUDBloodDrop::EndAllIn(const Component* layer)
{
    // Walks a copy, because End deletes the drop and its destructor takes it out of the live list.
    const vyk::Array<HUDBloodDrop*> drops = LiveDrops();
    for (HUDBloodDrop* drop : drops)
        if (drop->m_layer == layer)
            drop->End();
}

int32_t HUDBloodDrop::LiveCount()
{
    return LiveDrops().Count();
}
