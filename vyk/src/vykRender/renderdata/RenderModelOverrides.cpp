// The per-instance override operations of RenderModelData: material layer colours and controls, texture
// frames and texture transforms, addressed by material key and layer.

#include "vykRender/renderdata/AnimationInst.h"
#include "vykRender/renderdata/RenderModelData.h"

#include "vykSys/log/DebugLog.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/math/Vec4.h"

namespace vyk {

namespace {

using Slot = RenderModelElementIndex;

// Key 0 is a wildcard that selects every entry. Any other key selects all entries carrying that
// materialID, so one call may touch several records.
bool IsSelected(const MaterialControl& entry, int32_t key)
{
    return key == 0 || entry.materialID == key;
}

// Runs step(entry) for every entry the key selects, in entry order, until a step fails. False when nothing
// is selected or a step failed.
template <typename Step>
bool ForEachSelected(const RME_material_controls& entries, int32_t key, Step step)
{
    bool selected = false;
    for (int32_t i = 0; i < entries.Count(); ++i) {
        if (!IsSelected(entries.records[i], key))
            continue;
        selected = true;
        if (!step(i))
            return false;
    }
    return selected;
}

// The lowest selected entry, which answers for the whole key where a single value is read, or -1
// when nothing matches or the list is empty. Key 0 gives entry 0 of a non-empty list. The writing
// operations also use it to ask whether a key selects anything before they change elements.
int32_t FirstSelected(const RME_material_controls& entries, int32_t key)
{
    for (int32_t i = 0; i < entries.Count(); ++i) {
        if (IsSelected(entries.records[i], key))
            return i;
    }
    return -1;
}

// The silent check, used directly by the getters, which answer 0 or -1 for a bad layer without a
// message.
bool IsLayer(int32_t layer)
{
    return layer >= 0 && layer < RenderModelData::kLayerCount;
}

// The layer check of the writing operations, which say what they refused.
bool CheckLayer(const char* method, int32_t layer)
{
    if (IsLayer(layer))
        return true;
    DebugPrint("RenderModelData::%s: there is no material layer %d\n", method, layer);
    return false;
}

// A layer element with fewer records than the material entries cannot take the entry's change.
bool CheckRecord(const char* method, const char* what, int32_t count, int32_t entry, int32_t layer)
{
    if (entry < count)
        return true;
    DebugPrint("RenderModelData::%s: material entry %d has no %s in layer %d\n", method, entry, what, layer);
    return false;
}

} // namespace

// Gives null for a refused layer as well as for missing material entries, so one null test in the
// caller covers both. It has to come before any slot arithmetic: a base slot plus an unchecked
// layer would address some other element.
RME_material_controls* RenderModelData::LayerEntries(const char* method, int32_t layer) const
{
    return CheckLayer(method, layer) ? MaterialEntries() : nullptr;
}

// The key only decides whether the call goes ahead. The copies cover the colours and controls of
// every entry in the layer, not just the selected ones.
bool RenderModelData::OverrideMaterialLayer(int32_t key, int32_t layer)
{
    RME_material_controls* entries = LayerEntries("OverrideMaterialLayer", layer);
    if (!entries || FirstSelected(*entries, key) < 0)
        return false;
    int32_t colorSlot = Slot::mlyrcolr0 + layer;
    int32_t controlSlot = Slot::mlyrctrl0 + layer;
    // Both parent elements are looked up before anything is cleared, so a failure here leaves an
    // existing override as it was. A model without a parent takes the same failure path.
    RME_matlyr_colors* colors = m_parent ? m_parent->GetElementAs<RME_matlyr_colors>(colorSlot) : nullptr;
    RME_matlyr_controls* controls = m_parent ? m_parent->GetElementAs<RME_matlyr_controls>(controlSlot) : nullptr;
    if (!colors || !controls) {
        DebugPrint("RenderModelData::OverrideMaterialLayer: no shared colours and controls of layer %d to copy\n",
                   layer);
        return false;
    }
    // The copies start again from the parent's records, discarding an earlier override.
    ClearElement(colorSlot);
    SetElementOverride(colorSlot, RME_matlyr_colors::CopyOf(*colors));
    ClearElement(controlSlot);
    SetElementOverride(controlSlot, RME_matlyr_controls::CopyOf(*controls));
    return true;
}

// Writes one colour into each selected entry and raises its kColorInForce flag. The entries are
// handled in order, so when a later one has no record the call answers false but the earlier ones
// stay changed.
bool RenderModelData::SetMaterialLayerColor(int32_t kind, const Vec4& color, int32_t key, int32_t layer)
{
    RME_material_controls* entries = LayerEntries("SetMaterialLayerColor", layer);
    if (!entries)
        return false;
    int32_t colorSlot = Slot::mlyrcolr0 + layer;
    RME_matlyr_colors* colors = GetEffectiveElementAs<RME_matlyr_colors>(colorSlot);
    RME_matlyr_controls* controls = GetEffectiveElementAs<RME_matlyr_controls>(Slot::mlyrctrl0 + layer);
    int32_t colorIndex = MatLyrColor::IndexOfKind(kind);
    return ForEachSelected(*entries, key, [&](int32_t entry) {
        // With no colour element there is nothing to write, and the step still counts as done: the
        // result then only says whether the key selected an entry.
        if (!colors)
            return true;
        // Both records are checked before either is written, so an entry is not left half changed.
        // Missing controls count as 0 records, which fails for every entry, so a null pointer does
        // not reach the flag write below.
        if (!CheckRecord("SetMaterialLayerColor", "colour", colors->Count(), entry, layer) ||
            !CheckRecord("SetMaterialLayerColor", "control", controls ? controls->Count() : 0, entry, layer))
            return false;
        // A negative index means the kind has no colour of its own in the record. The colours then
        // stay as they are, but the entry is still flagged and marked dirty.
        if (colorIndex >= 0)
            colors->records[entry].colors[colorIndex] = color;
        controls->records[entry].flags |= MatLyrControls::kColorInForce;
        Mask64::SetBit(m_dirtyMask, colorSlot, true);
        return true;
    });
}

// Sets the colours to black with kColorInForce raised, which differs from RestoreMaterialLayer,
// where the parent's records come back. The results of the three calls are dropped, so a refused
// layer shows only in the log.
bool RenderModelData::ResetMaterialLayerColors(int32_t key, int32_t layer)
{
    for (int32_t kind : {1, 2, 8})
        SetMaterialLayerColor(kind, ColorBlack, key, layer);
    return true;
}

// Switches only the kColorInForce flag. The colour records are not touched, so colours set earlier
// are still there when the flag is raised again.
bool RenderModelData::SetMaterialLayerControl(bool on, int32_t key, int32_t layer)
{
    RME_material_controls* entries = LayerEntries("SetMaterialLayerControl", layer);
    if (!entries)
        return false;
    int32_t controlSlot = Slot::mlyrctrl0 + layer;
    RME_matlyr_controls* controls = GetEffectiveElementAs<RME_matlyr_controls>(controlSlot);
    return ForEachSelected(*entries, key, [&](int32_t entry) {
        if (!controls)
            return true;
        if (!CheckRecord("SetMaterialLayerControl", "control", controls->Count(), entry, layer))
            return false;
        int32_t& flags = controls->records[entry].flags;
        // Only the one bit changes; the entry's other flags are carried over in both cases.
        flags = on ? flags | MatLyrControls::kColorInForce : flags & ~MatLyrControls::kColorInForce;
        Mask64::SetBit(m_dirtyMask, controlSlot, true);
        return true;
    });
}

// Puts the parent's records back for the selected entries only, leaving the layer's elements in
// place with whatever the other entries hold. DropMaterialLayerOverrides instead clears the
// elements of all layers.
bool RenderModelData::RestoreMaterialLayer(int32_t key, int32_t layer)
{
    RME_material_controls* entries = LayerEntries("RestoreMaterialLayer", layer);
    if (!entries || !m_parent)
        return false;
    int32_t colorSlot = Slot::mlyrcolr0 + layer;
    int32_t controlSlot = Slot::mlyrctrl0 + layer;
    const RME_matlyr_colors* shared = m_parent->GetElementAs<RME_matlyr_colors>(colorSlot);
    const RME_matlyr_controls* sharedControls = m_parent->GetElementAs<RME_matlyr_controls>(controlSlot);
    RME_matlyr_colors* colors = GetEffectiveElementAs<RME_matlyr_colors>(colorSlot);
    RME_matlyr_controls* controls = GetEffectiveElementAs<RME_matlyr_controls>(controlSlot);
    if (!shared || !sharedControls || !colors || !controls) {
        DebugPrint("RenderModelData::RestoreMaterialLayer: no shared colours and controls of layer %d to restore\n",
                   layer);
        return false;
    }
    bool restored = ForEachSelected(*entries, key, [&](int32_t entry) {
        // The instance's lists and the parent's may differ in length, so the entry is checked
        // against all four before the first copy.
        if (!CheckRecord("RestoreMaterialLayer", "colour", colors->Count(), entry, layer) ||
            !CheckRecord("RestoreMaterialLayer", "control", controls->Count(), entry, layer) ||
            !CheckRecord("RestoreMaterialLayer", "shared colour", shared->Count(), entry, layer) ||
            !CheckRecord("RestoreMaterialLayer", "shared control", sharedControls->Count(), entry, layer))
            return false;
        colors->records[entry] = shared->records[entry];
        controls->records[entry] = sharedControls->records[entry];
        Mask64::SetBit(m_dirtyMask, colorSlot, true);
        Mask64::SetBit(m_dirtyMask, controlSlot, true);
        return true;
    });
    // ForEachSelected answers false both for a failed step and for an empty selection, and only
    // the first is a failure here. With key 7 and no such material, restored is false but
    // FirstSelected gives -1, so the call succeeds.
    return restored || FirstSelected(*entries, key) < 0;
}

bool RenderModelData::DropMaterialLayerOverrides()
{
    // Without a parent there would be no records to fall back on once the slots are cleared.
    if (!m_parent)
        return false;
    for (int32_t layer = 0; layer < kLayerCount; ++layer) {
        ClearElement(Slot::mlyrcolr0 + layer);
        ClearElement(Slot::mlyrctrl0 + layer);
    }
    return true;
}

// Counts the frames of the first selected entry, using the effective element. The answer 0 covers
// a bad layer, an unknown key and a missing record as well as a texture without frames.
int32_t RenderModelData::GetTextureFrameCount(int32_t key, int32_t layer) const
{
    const RME_material_controls* entries = MaterialEntries();
    if (!IsLayer(layer) || !entries)
        return 0;
    int32_t entry = FirstSelected(*entries, key);
    const RME_pixmaps* pixmaps = GetEffectiveElementAs<RME_pixmaps>(Slot::texture0 + layer);
    if (entry < 0 || !pixmaps || entry >= pixmaps->Count())
        return 0;
    return pixmaps->records[entry].frames.Count();
}

int32_t RenderModelData::GetTextureFrame(int32_t key, int32_t layer) const
{
    const RME_material_controls* entries = MaterialEntries();
    if (!IsLayer(layer) || !entries)
        return -1;
    int32_t entry = FirstSelected(*entries, key);
    // Reads the model's own element, not the effective one, so the answer is -1 as long as the
    // model has no texture element itself, as before SetTextureFrame has stored a copy.
    const RME_pixmaps* pixmaps = GetElementAs<RME_pixmaps>(Slot::texture0 + layer);
    if (entry < 0 || !pixmaps || entry >= pixmaps->Count())
        return -1;
    return pixmaps->records[entry].currentFrame;
}

bool RenderModelData::SetTextureFrame(int32_t key, int32_t frame, int32_t layer)
{
    RME_material_controls* entries = LayerEntries("SetTextureFrame", layer);
    if (!entries)
        return false;
    int32_t slot = Slot::texture0 + layer;
    return ForEachSelected(*entries, key, [&](int32_t entry) {
        // Looked up inside the step so that a key selecting nothing makes no copy. The first
        // selected entry stores the copy and the following ones find it here.
        RME_pixmaps* pixmaps = GetElementAs<RME_pixmaps>(slot);
        if (!pixmaps) {
            const RME_pixmaps* shared = GetEffectiveElementAs<RME_pixmaps>(slot);
            if (!shared)
                return false;
            // The frame is written to a copy, which leaves the shared element unchanged for its
            // other users.
            pixmaps = RME_pixmaps::CopyOf(*shared);
            SetElementMarked(slot, pixmaps);
        }
        if (!CheckRecord("SetTextureFrame", "texture", pixmaps->Count(), entry, layer))
            return false;
        PixmapEntry& texture = pixmaps->records[entry];
        // A texture without frames keeps its current pixmap, and the step still succeeds.
        if (!texture.frames.IsEmpty()) {
            // A frame out of range falls back to the first. With 4 frames, 3 stays 3, while 4 and
            // -1 both become 0. The pixmap and the frame number are set together so that
            // GetTextureFrame reports what is shown.
            int32_t shown = frame >= 0 && frame < texture.frames.Count() ? frame : 0;
            texture.currentPixmap = texture.frames[shown];
            texture.currentFrame = shown;
        }
        Mask64::SetBit(m_dirtyMask, slot, true);
        return true;
    });
}

bool RenderModelData::SetTextureTransform(int32_t key, const Matrix& matrix, int32_t layer)
{
    RME_material_controls* entries = LayerEntries("SetTextureTransform", layer);
    // An unknown key is turned away here, before an element would be created for it.
    if (!entries || FirstSelected(*entries, key) < 0)
        return false;
    int32_t slot = Slot::texforms0 + layer;
    RME_texforms* transforms = GetElementAs<RME_texforms>(slot);
    if (!transforms) {
        // The new element gets one default Matrix per material entry, so unselected entries have a
        // record too and the indices line up with the material list.
        transforms = new RME_texforms;
        transforms->records.Reserve(entries->Count());
        for (int32_t i = 0; i < entries->Count(); ++i)
            transforms->records.Add(Matrix());
        SetElementMarked(slot, transforms);
    }
    return ForEachSelected(*entries, key, [&](int32_t entry) {
        if (!CheckRecord("SetTextureTransform", "texture transform", transforms->Count(), entry, layer))
            return false;
        transforms->records[entry] = matrix;
        Mask64::SetBit(m_dirtyMask, slot, true);
        return true;
    });
}

bool RenderModelData::ApplyTextureOffsets(AnimationInst* skeletonInstance)
{
    if (!skeletonInstance || !skeletonInstance->HasSource())
        return false;
    // The counted reference keeps the list alive while the loop calls SetTextureTransform.
    RefCountPtr<RME_material_controls> entries = MaterialEntries();
    if (!entries || entries->Count() == 0)
        return false;
    for (int32_t i = 0; i < entries->Count(); ++i) {
        int32_t materialID = entries->records[i].materialID;
        // The lookup key repeats the low 16 bits of the ID in both halves: 5 gives 0x00050005, and
        // 0x12345 gives 0x23452345. IDs that differ only above bit 15 therefore share an offset.
        // The unsigned type keeps the shift clear of the sign bit.
        uint32_t half = static_cast<uint32_t>(materialID) & 0xFFFF;
        Vec3 offset;
        // A material without an offset keeps the transform it has.
        if (!skeletonInstance->GetTextureOffset(half | half << 16, &offset))
            continue;
        Matrix translation;
        translation.SetTranslation(offset);
        SetTextureTransform(materialID, translation, 0);
    }
    // True says that the entries were gone through, not that an offset was found.
    return true;
}

} // namespace vyk
