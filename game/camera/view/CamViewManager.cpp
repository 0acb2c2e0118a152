/*
 * Owns the camera views and drives them through the frame: Update places them and hands their eye
 * positions to the creature scheduler, and Render draws them with the default view on top. The
 * default view stays outside the list, so layout, updates, mode keys and counts pass it by.
 * Changes to the list go through AddView and RemoveClosedViews, which both end in Relayout, so the
 * viewports fit the number of views.
 */
#include "game/camera/view/CamViewManager.h"

#include "game/camera/view/CamView.h"
#include "vykRender/camera/Camera.h"
#include "vykRender/camera/Viewport.h"
#include "vykRender/fx/CreatureSimLod.h"
#include "vykRender/device/RenderDevice.h"
#include "vykSys/debug/CommonDebugFlags.h"

#include <cmath>

CamViewManager::CamViewManager()
{
    // A new manager's views take the overlay spaces from the first again.
    CamView::ResetOverlayCount();
    m_defaultView.reset(::new (vyk::AllocKind::Camera) CamView(true));
    m_defaultView->DropMainCamera();
}

CamViewManager::~CamViewManager()
{
    m_defaultView.reset();
    for (CamView* view : m_views)
        delete view;
    // The pointers are already deleted, and publishing walks this list, so it has to be emptied
    // first.
    m_views.Clear();
    // With no views left this hands over an empty list, so the scheduler does not keep the eyes of
    // deleted views.
    PublishViewPositions();
}

void CamViewManager::AddView(CamView* view)
{
    if (!view)
        return;
    m_views.Add(view);
    Relayout();
}

void CamViewManager::RemoveClosedViews()
{
    // Going backwards keeps RemoveAt from shifting a view not yet visited. The count is tested at
    // each step: of three closed views, 2 and 1 are deleted and 0 stays, still closed.
    for (int32_t i = m_views.Count() - 1; i >= 0 && m_views.Count() > 1; --i) {
        if (m_views[i]->IsClosed()) {
            delete m_views[i];
            m_views.RemoveAt(i);
        }
    }
    m_defaultView->ReapplyMode();
    for (CamView* view : m_views)
        view->ReapplyMode();
    Relayout();
}

void CamViewManager::Relayout()
{
    const int32_t n = m_views.Count();
    if (n == 0)
        return;
    if (n <= 2) {
        for (int32_t i = 0; i < n; ++i) {
            m_views[i]->MainViewport()->SetSize(1.0f, 1.0f / float(n));
            m_views[i]->MainViewport()->SetPosition(0.0f, float(i) / float(n));
        }
        return;
    }
    // The root is rounded up only when it is not whole: 4 views give side 2, while 5 give 2.236
    // and so side 3. View 4 of those 5 then sits in column 1, row 1, at (1/3, 1/3).
    const float root = std::sqrt(float(n));
    int32_t side = int32_t(root);
    if (float(side) != root)
        ++side;
    const float cell = 1.0f / float(side);
    for (int32_t k = 0; k < n; ++k) {
        vyk::Viewport* viewport = m_views[k]->MainViewport();
        viewport->SetSize(cell, cell);
        viewport->SetPosition(float(k % side) * cell, float(k / side) * cell);
    }
}

void CamViewManager::Update(float dt)
{
    // Done once; later changes of the flag arrive through OnSeparateCullingFlag.
    if (m_cullingFlagPending) {
        m_cullingFlagPending = false;
        SetSeparateCulling(DebugFlags::IsSet(kDebugCommon, CommonDebugFlag::FlythruCameraNotCulling));
    }
    for (CamView* view : m_views)
        view->Update(dt);
    PublishViewPositions();
}

void CamViewManager::PublishViewPositions()
{
    vyk::CreatureSimLod* simLod = vyk::CreatureSimLod::Instance();
    if (!simLod)
        return;
    vyk::Array<vyk::Vec3> positions{vyk::AllocKind::Camera};
    for (const CamView* view : m_views) {
        // A closed view can stay in the list until RemoveClosedViews runs, and beyond it when it
        // is the last one, so it is left out here.
        if (view->IsClosed() || !view->MainCamera())
            continue;
        vyk::Vec3 eye;
        view->MainCamera()->GetTransform().GetTranslation(&eye);
        positions.Add(eye);
    }
    simLod->SetViewPositions(positions);
}

void CamViewManager::Render(vyk::RenderDevice* device)
{
    if (!device)
        return;
    for (CamView* view : m_views)
        view->Render(device);
    m_defaultView->Render(device);
    if (m_views.Count() > 0)
        device->SetView(m_views[m_views.Count() - 1]->MainViewport());
}

void CamViewManager::PollModeKeys()
{
    for (CamView* view : m_views)
        view->SetMode(view->PollModeKeys());
}

void CamViewManager::HideCameras(bool hidden)
{
    for (CamView* view : m_views)
        view->HideCameras(hidden);
}

void CamViewManager::SetSeparateCulling(bool on)
{
    m_separateCulling = on;
    // Turning it on only records the choice.
    if (!on)
        if (vyk::RenderDevice* device = vyk::RenderDevice::Instance())
            device->SetCullingViewport(nullptr);
}

void CamViewManager::OnSeparateCullingFlag(int32_t value, uint32_t)
{
    if (CamViewManager* manager = Instance())
        manager->SetSeparateCulling(value != 0);
}

void CamViewManager::OnHideCamerasFlag(int32_t value, uint32_t)
{
    if (CamViewManager* manager = Instance())
        manager->HideCameras(value != 0);
}

GameCamView* GetSingleCamView()
{
    CamViewManager* manager = CamViewManager::Instance();
    if (!manager || manager->Count() != 1)
        return nullptr;
    // Null also when the only view is not a GameCamView.
    return dynamic_cast<GameCamView*>(manager->View(0));
}
