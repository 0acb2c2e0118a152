#include "vykRender/placement/Drawable.h"

#include "vykRender/device/RenderDevice.h"
#include "vykRender/placement/PlacementWorld.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/time/Timer.h"

namespace vyk {

namespace {

// Whether the drawable is drawn from a list of that key: the not-drawn bits first, then the exclude key,
// then the sphere unless the drawable is never culled.
bool Passes(const Drawable& drawable, int32_t key, const RenderDevice* device)
{
    if (drawable.flags & (Drawable::kHidden | Drawable::kNotDrawn))
        return false;
    if (drawable.excludeKey == key)
        return false;
    if ((drawable.flags & Drawable::kNeverCulled) || !device)
        return true;
    static const Matrix identity;
    const Matrix& transform = drawable.boundsTransform ? *drawable.boundsTransform : identity;
    return !device->IsSphereCulled(transform, drawable.boundsCentre, drawable.boundsRadius);
}

// Gathers at most a batch at a time in a fixed array, so that drawing a list allocates nothing; the
// batches are drawn as they fill, which keeps the list's order. The device's counters take the count and
// the times; without a device they are not kept.
template <typename Container>
void DrawList(const Container& drawables, int32_t count, int32_t key)
{
    RenderDevice* device = RenderDevice::Instance();
    RenderCounters unkept;
    RenderCounters& counters = device ? device->Counters() : unkept;
    counters.culledCount += count;
    Drawable* taken[Drawable::kDrawBatch];
    int32_t takenCount = 0;
    uint32_t stamp = ReadCycleCounter();
    const auto drawTaken = [&] {
        counters.culledTime += ElapsedMicroseconds(stamp);
        counters.drawableCount += takenCount;
        stamp = ReadCycleCounter();
        for (int32_t i = 0; i < takenCount; ++i)
            taken[i]->Draw(key);
        counters.drawableTime += ElapsedMicroseconds(stamp);
        takenCount = 0;
        stamp = ReadCycleCounter();
    };
    for (Drawable* drawable : drawables) {
        if (!Passes(*drawable, key, device))
            continue;
        taken[takenCount++] = drawable;
        if (takenCount == Drawable::kDrawBatch)
            drawTaken();
    }
    drawTaken();
}

} // namespace

Drawable::Drawable()
{
    if (DrawableRegistry* registry = DrawableRegistry::Instance())
        registry->AddDrawable(this);
}

Drawable::~Drawable()
{
    for (PlacementCell* cell : m_cells)
        cell->RemoveDrawable(this);
    if (DrawableRegistry* registry = DrawableRegistry::Instance())
        registry->RemoveDrawable(this);
    LeaveOutOfCellList();
    m_cells.Clear();
}

bool Drawable::InCell(PlacementCell* cell) const
{
    for (PlacementCell* listed : m_cells) {
        if (listed == cell)
            return true;
    }
    return false;
}

void Drawable::SetCells(PlacementCell* const* cells, int32_t count)
{
    for (auto it = m_cells.begin(); it != m_cells.end();) {
        PlacementCell* listed = *it;
        bool kept = false;
        for (int32_t i = 0; i < count && !kept; ++i)
            kept = cells[i] == listed;
        if (kept) {
            ++it;
            continue;
        }
        listed->RemoveDrawable(this);
        it = m_cells.Erase(it);
    }
    for (int32_t i = 0; i < count; ++i)
        AddCell(cells[i]);
}

void Drawable::AddCell(PlacementCell* cell)
{
    if (InCell(cell))
        return;
    m_cells.PushBack(cell);
    cell->AddDrawable(this);
}

void Drawable::RemoveCell(PlacementCell* cell)
{
    for (auto it = m_cells.begin(); it != m_cells.end(); ++it) {
        if (*it == cell) {
            cell->RemoveDrawable(this);
            m_cells.Erase(it);
            return;
        }
    }
}

void Drawable::EnterOutOfCellList(OutOfCellDrawableList* owner)
{
    if (owner == m_outOfCellOwner)
        return;
    LeaveOutOfCellList();
    if (!owner)
        return;
    owner->Add(this);
    m_outOfCellOwner = owner;
}

void Drawable::LeaveOutOfCellList()
{
    if (!m_outOfCellOwner)
        return;
    m_outOfCellOwner->Remove(this);
    m_outOfCellOwner = nullptr;
}

void DrawDrawableList(const List<Drawable*>& drawables, int32_t key)
{
    DrawList(drawables, drawables.Count(), key);
}

void DrawDrawableList(const Array<Drawable*>& drawables, int32_t key)
{
    DrawList(drawables, drawables.Count(), key);
}

} // namespace vyk
