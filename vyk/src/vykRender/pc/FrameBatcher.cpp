/*
 * Collects a frame's vertices, indices and matrices in memory and draws them in one go.
 * ResetFrameBuffers opens the frame; a producer then takes a vertex cursor, writes, advances it,
 * asks for a batch, writes indices and commits them. Opaque and early work gathers in batches
 * keyed by state, vertex buffer and matrix, while other blended triangles are staged one by one
 * with a depth key. SubmitFrame sorts those, uploads everything, draws the batch lists, then the
 * sorted triangles, then an optional blur pass, and closes the frame. State changes go through a
 * cached state word, so that only differences reach the device.
 */
#include "vykRender/pc/FrameBatcher.h"

#include "vykApp/system/PcSettings.h"
#include "vykRender/pc/PcDevice.h"
#include "vykSys/log/DebugLog.h"

#include <cmath>
#include <cstring>

namespace vyk {

namespace {

// Indexed by vertex set, whose number is also the device buffer's. The second half repeats the
// order of the first, because ProcessedSetForState reaches the processed set by adding a fixed
// offset.
constexpr int32_t kLayoutOfSet[FrameBatcher::kSetCount] = {
    int32_t(GfxVertexLayout::Textured),  int32_t(GfxVertexLayout::Textured),
    int32_t(GfxVertexLayout::TwoLayer),  int32_t(GfxVertexLayout::Processed),
    int32_t(GfxVertexLayout::Processed), int32_t(GfxVertexLayout::ProcessedTwoLayer)};

// The kinds of overflow, each reported once a frame.
enum Overflow : int32_t { kVertexOverflow, kIndexOverflow, kBatchOverflow, kSortedOverflow, kMatrixOverflow };

// Written after the last sorted triangle, so that the final run of equal states ends like the
// others.
constexpr int32_t kSentinelState = -1;

static_assert(FrameBatcher::kShadowBuffer < kGfxVertexBufferCount && FrameBatcher::kShadowStream < kGfxIndexStreamCount);

// Treats 128 as full intensity: 64 becomes 128, while 128 would become 256 and is held at 255 so
// that it cannot spill into the neighbouring channel.
uint32_t ChannelDoubled(uint8_t value)
{
    const uint32_t doubled = uint32_t(value) * 2;
    return doubled > 255 ? 255 : doubled;
}

} // namespace

// Maps depth to a 24-bit key that falls as depth grows, so an ascending sort draws far triangles
// first. Depth 0 gives 0x7FFFFF (8388607); depth 100 adds 838 before the subtraction and gives
// 8387769. Depths beyond about a million either side of zero share the end keys.
uint32_t SortKeyOfDepth(float depth)
{
    // Clamped in floating point first: a huge depth must not overflow the integer conversion.
    double scaled = 0x800000 + std::trunc(8.38848 * double(depth));
    if (scaled < 0.0)
        scaled = 0.0;
    if (scaled > double(0xFFFFFF))
        scaled = double(0xFFFFFF);
    return 0xFFFFFFu - uint32_t(scaled);
}

// A radix sort over the key's three bytes, lowest first. Every pass is stable, so triangles with
// equal keys keep the order they were committed in. The scratch array must hold at least count
// records.
void SortTrianglesByKey(SortedTriangle* records, SortedTriangle* scratch, int32_t count)
{
    SortedTriangle* from = records;
    SortedTriangle* to = scratch;
    for (int32_t shift = 0; shift < 24; shift += 8) {
        int32_t offsets[256] = {};
        for (int32_t i = 0; i < count; ++i)
            ++offsets[(from[i].key >> shift) & 255];
        // Turns the bucket sizes into start positions: sizes 2, 0, 3 become 0, 2, 2. The copy
        // below then advances each position as it fills the bucket.
        int32_t total = 0;
        for (int32_t& offset : offsets) {
            const int32_t bucket = offset;
            offset = total;
            total += bucket;
        }
        for (int32_t i = 0; i < count; ++i)
            to[offsets[(from[i].key >> shift) & 255]++] = from[i];
        SortedTriangle* swap = from;
        from = to;
        to = swap;
    }
    // Three passes leave the result in the scratch array.
    std::memcpy(records, from, sizeof(SortedTriangle) * size_t(count));
}

// The weight of the new picture over the old one, independent of the frame rate. Time is counted
// in units of 1/122880 second, and 2048 of them are a sixtieth. Amount 64 keeps half the old
// picture per sixtieth: alpha 127 after one, and after two a quarter is kept, giving 191. Amount 0
// gives alpha 0.
int32_t MotionBlurAlpha(int32_t amount, float frameSeconds)
{
    const double t = std::trunc(double(frameSeconds) * 122880.0);
    const double kept = std::pow(1.0 - double(amount) / 128.0, t / 2048.0);
    return int32_t((1.0 - kept) * 255.0);
}

FrameBatcher::FrameBatcher(PcDevice& device) : m_device(device)
{
    // The records of a set share one device buffer and differ only in their storage in memory,
    // which stays unallocated until Cursor first needs it.
    for (int32_t set = 0; set < kSetCount; ++set)
        for (VertexBufferRecord& record : m_sets[set]) {
            record.capacity = kSetCapacity;
            record.layout = GfxVertexLayout(kLayoutOfSet[set]);
            record.stride = kGfxVertexStride[kLayoutOfSet[set]];
            record.buffer = set;
        }
    // The pool has room for the motion-blur quad's indices after a full frame. The index buffers are
    // left unwritten: a frame writes every index it hands on before it does so, and a menu's frames touch
    // a few pages of the megabytes a full frame may need, so clearing them all would only cost the start.
    m_indexPool.AddUninitialized(kIndexPoolSize + kBlurQuadVertices);
    m_batches.AddEach(kMaxBatches, [](int32_t) { return DrawBatch(); });
    m_lookup.AddEach(kLookupSize, [](int32_t) { return static_cast<DrawBatch*>(nullptr); });
    // A sorted triangle uses at least three staged indices, which bounds the number of records;
    // the extra ones leave room for the sentinel that DrawSorted writes after the last.
    const int32_t records = kStagingSize / 3 + 1;
    m_sorted.AddEach(records + 1, [](int32_t) { return SortedTriangle(); });
    m_sortScratch.AddEach(records + 1, [](int32_t) { return SortedTriangle(); });
    m_staging.AddUninitialized(kStagingSize);
    m_sortedIndices.AddUninitialized(kMaxSortedTriangles * 3);
}

FrameBatcher::~FrameBatcher() = default;

// Unprocessed and processed sets alternate between their records separately, since
// ResetFrameBuffers does not always flip the first parity.
VertexBufferRecord* FrameBatcher::CurrentRecord(VertexSet set) const
{
    const bool processed = set >= kProcessedTexturedSet;
    return &m_sets[set][processed ? m_parityB : m_parityA];
}

// Opens a new frame and drops whatever the last one held. The parities flip first, so that the
// counts cleared are those of the records this frame will write. Without an open device nothing
// changes.
void FrameBatcher::ResetFrameBuffers()
{
    const DeviceFlags& flags = m_device.Flags();
    if (!flags.DeviceOpen)
        return;
    if (!flags.SoftwareProcessing)
        m_parityA ^= 1;
    m_parityB ^= 1;
    for (int32_t set = 0; set < kSetCount; ++set) {
        VertexBufferRecord* record = CurrentRecord(VertexSet(set));
        record->count = 0;
    }
    m_poolPosition = 0;
    m_sortedCount = 0;
    m_stagingCount = 0;
    m_sortedRequest = 0;
    // The table and lists point into the batch array, which is handed out again from its start, so
    // old pointers would lead to batches of another key.
    for (DrawBatch*& entry : m_lookup)
        entry = nullptr;
    for (DrawBatch*& head : m_lists)
        head = nullptr;
    m_batchCount = 0;
    m_matrixCount = 0;
    m_overflowReported = 0;
    m_blurQuadIndex = -1;
    // Taken right after the matrix count is cleared, so the identity is always matrix 0. The
    // sorted triangles, the blur quad and the wrappers that ask for batches all rely on that
    // number.
    int32_t number = -1;
    Matrix* identity = AllocFrameMatrix(&number);
    identity->SetIdentity();
    identity->Expand();
    m_frameOpen = true;
}

// Each kind has one bit in the mask, so a full buffer prints one message a frame however many
// requests it refuses.
void FrameBatcher::Overflow(int32_t kind, const char* what)
{
    if (m_overflowReported & (1u << kind))
        return;
    m_overflowReported |= 1u << kind;
    DebugPrint("FrameBatcher: %s; what does not fit is not drawn this frame\n", what);
}

// The second layer decides before blending does. Blended states without it always give
// kTexturedSet, which is where DrawSorted looks for their vertices.
FrameBatcher::VertexSet FrameBatcher::SetForState(uint32_t state) const
{
    if (state & RenderState::kTwoLayer)
        return kLayeredSet;
    return RenderState::IsBlended(state) ? kTexturedSet : kPlainSet;
}

FrameBatcher::VertexSet FrameBatcher::ProcessedSetForState(uint32_t state) const
{
    return VertexSet(SetForState(state) + kProcessedTexturedSet);
}

// Offers room without reserving it: until Advance moves the count, another call returns the same
// position. On failure the outputs stay untouched. The limit is kFrameVertices, not the capacity,
// which keeps space for the blur quad.
bool FrameBatcher::Cursor(VertexSet set, int32_t vertexCount, uint8_t** write, int32_t* count)
{
    VertexBufferRecord* record = CurrentRecord(set);
    if (!m_frameOpen || vertexCount < 0 || record->count + vertexCount > kFrameVertices) {
        if (m_frameOpen)
            Overflow(kVertexOverflow, "a vertex set is full");
        return false;
    }
    if (record->storage.Count() == 0)
        record->storage.AddUninitialized(record->capacity * record->stride);
    *write = record->storage.At(record->count * record->stride);
    *count = record->count;
    return true;
}

// Takes the end of what was written and derives the set's new total from the start of the storage:
// with a 24-byte stride, an end 240 bytes in means 10 vertices. A partial vertex is dropped, and
// an end before the current count or past the limit is ignored.
void FrameBatcher::Advance(VertexSet set, const uint8_t* end)
{
    VertexBufferRecord* record = CurrentRecord(set);
    if (record->storage.Count() == 0)
        return;
    const int64_t written = (end - record->storage.begin()) / record->stride;
    if (written >= record->count && written <= kFrameVertices)
        record->count = int32_t(written);
}

// Unprocessed vertices are refused while the device is in its Unclipped mode; the processed
// cursors below stay available.
bool FrameBatcher::GetTexturedVertexCursor(int32_t vertexCount, uint8_t** write, int32_t* count)
{
    return !m_device.Flags().Unclipped && Cursor(kTexturedSet, vertexCount, write, count);
}

bool FrameBatcher::GetVertexCursorForState(uint32_t state, int32_t vertexCount, uint8_t** write, int32_t* count)
{
    return !m_device.Flags().Unclipped && Cursor(SetForState(state), vertexCount, write, count);
}

bool FrameBatcher::GetProcessedVertexCursor(int32_t vertexCount, uint8_t** write, int32_t* count)
{
    return Cursor(kProcessedTexturedSet, vertexCount, write, count);
}

bool FrameBatcher::GetProcessedVertexCursorForState(uint32_t state, int32_t vertexCount, uint8_t** write,
                                                    int32_t* count)
{
    return Cursor(ProcessedSetForState(state), vertexCount, write, count);
}

void FrameBatcher::AdvanceTexturedVertexCursor(const uint8_t* end)
{
    Advance(kTexturedSet, end);
}

// The state must select the same set as the one given to the cursor call, or the end is measured
// against another set's storage.
void FrameBatcher::AdvanceVertexCursorForState(uint32_t state, const uint8_t* end)
{
    Advance(SetForState(state), end);
}

void FrameBatcher::AdvanceProcessedVertexCursor(const uint8_t* end)
{
    Advance(kProcessedTexturedSet, end);
}

void FrameBatcher::AdvanceProcessedVertexCursorForState(uint32_t state, const uint8_t* end)
{
    Advance(ProcessedSetForState(state), end);
}

uint16_t* FrameBatcher::GetTexturedBatch(uint32_t state, int32_t indexCount, DrawBatch** batch)
{
    *batch = nullptr;
    if (m_device.Flags().Unclipped)
        return nullptr;
    return GetBatch(CurrentRecord(kTexturedSet), 0, state, indexCount, batch);
}

// The batch is tied to the set's current record, so its indices must count from the first vertex
// number that the cursor for the same state returned.
uint16_t* FrameBatcher::GetBatchForState(uint32_t state, int32_t indexCount, DrawBatch** batch)
{
    *batch = nullptr;
    if (m_device.Flags().Unclipped)
        return nullptr;
    return GetBatch(CurrentRecord(SetForState(state)), 0, state, indexCount, batch);
}

uint16_t* FrameBatcher::GetProcessedBatchForState(uint32_t state, int32_t indexCount, DrawBatch** batch)
{
    *batch = nullptr;
    return GetBatch(CurrentRecord(ProcessedSetForState(state)), 0, state, indexCount, batch);
}

// Returns where to write the indices. Blended work that is not early goes to the staging array and
// leaves the batch null, which is how Commit tells the two kinds apart; buffer and matrix are then
// ignored, because DrawSorted chooses the set from the state and uses matrix 0.
uint16_t* FrameBatcher::GetBatch(VertexBufferRecord* buffer, int32_t matrix, uint32_t state, int32_t indexCount,
                                 DrawBatch** out)
{
    if (!m_frameOpen || indexCount < 0)
        return nullptr;
    if (RenderState::IsBlended(state) && !(state & RenderState::kEarly)) {
        // Whole triangles only, and never more than the sorted-triangle index buffer holds.
        const int32_t triangles = indexCount / 3;
        if (m_sortedCount + triangles > kMaxSortedTriangles || m_stagingCount + indexCount > kStagingSize) {
            Overflow(kSortedOverflow, "the frame has no room for more blended triangles");
            m_sortedRequest = 0;
            return nullptr;
        }
        m_sortedState = state;
        // Remembered as the upper limit for the matching Commit. There is one open request at a
        // time: a second one before the commit gets the same position and replaces the state.
        m_sortedRequest = indexCount;
        return m_staging.At(m_stagingCount);
    }

    // Folds state and matrix into at most 0x1FFF. State 0x10800 with matrix 0 gives 0x108 ^ 0x800
    // = 0x908. The buffer is not part of the hash, so the probe compares it along with the state
    // and matrix.
    const uint32_t h = ((state >> 8) & 0x1FFF) ^ ((uint32_t(matrix) & 0x1F) << 8) ^ (state & 0x1FFF);
    int32_t entry = int32_t(h);
    for (int32_t probes = 0; probes < kLookupSize; ++probes, entry = (entry + 1) % kLookupSize) {
        const DrawBatch* b = m_lookup[entry];
        if (!b || (b->state == state && b->buffer == buffer && b->matrix == matrix))
            break;
    }
    DrawBatch* found = m_lookup[entry];
    // Appends to the batch already open for this key. The used count moves only in Commit, so the
    // indices must be committed before the next request for the key.
    if (found && found->used + indexCount <= found->capacity) {
        *out = found;
        return m_indexPool.At(found->start + found->used);
    }

    // Small requests still reserve kMinBatchIndices, so later ones with the same key can join the
    // batch instead of costing a draw call each.
    const int32_t capacity = indexCount < kMinBatchIndices ? kMinBatchIndices : indexCount;
    if (m_poolPosition + capacity > kIndexPoolSize) {
        Overflow(kIndexOverflow, "Out of indices!");
        return nullptr;
    }
    if (m_batchCount >= kMaxBatches) {
        Overflow(kBatchOverflow, "the frame has no more batches");
        return nullptr;
    }
    DrawBatch* batch = &m_batches[m_batchCount++];
    *batch = DrawBatch();
    batch->state = state;
    batch->buffer = buffer;
    batch->matrix = matrix;
    batch->start = m_poolPosition;
    batch->capacity = capacity;
    m_poolPosition += capacity;
    // Keeping batches of one key side by side lets DrawLists go from one to the next without a
    // state or matrix change.
    if (found) {
        // Just before the full batch of the same key, in its list.
        batch->list = found->list;
        batch->next = found;
        batch->previous = found->previous;
        if (found->previous)
            found->previous->next = batch;
        else
            m_lists[found->list] = batch;
        found->previous = batch;
    } else {
        // The newest key goes to the head of its list, so keys are drawn in the reverse of the
        // order they first appeared. Blended states reach this point only when they are early.
        const bool early = (state & RenderState::kEarly) != 0;
        batch->list = !early ? kMainList : RenderState::IsBlended(state) ? kEarlyBlendedList : kEarlyList;
        batch->next = m_lists[batch->list];
        if (batch->next)
            batch->next->previous = batch;
        m_lists[batch->list] = batch;
    }
    // The entry now names the batch with room; the full one stays in its list and is still drawn.
    m_lookup[entry] = batch;
    *out = batch;
    return m_indexPool.At(batch->start);
}

void FrameBatcher::CommitBatch(DrawBatch* batch, const uint16_t* end, float depth)
{
    if (!m_device.Flags().Unclipped)
        Commit(batch, end, depth);
}

void FrameBatcher::CommitProcessedBatch(DrawBatch* batch, const uint16_t* end, float depth)
{
    Commit(batch, end, depth);
}

// Closes a GetBatch request; a null end commits nothing. Depth matters only for sorted triangles,
// since batches are drawn in list order.
void FrameBatcher::Commit(DrawBatch* batch, const uint16_t* end, float depth)
{
    if (!end)
        return;
    if (batch) {
        // Counted from the start of the batch, not from this request: 30 indices in use plus 6
        // written gives 36. An end outside the batch leaves the count as it was.
        const int64_t used = end - m_indexPool.At(batch->start);
        if (used >= 0 && used <= batch->capacity)
            batch->used = int32_t(used);
        return;
    }
    int64_t written = end - m_staging.At(m_stagingCount);
    if (written < 0)
        written = 0;
    // Limits the commit to what was requested. The request is then cleared, so committing twice
    // adds nothing.
    if (written > m_sortedRequest)
        written = m_sortedRequest;
    m_sortedRequest = 0;
    const int32_t n = int32_t(written);
    const int32_t triangles = n / 3;
    const uint32_t key = SortKeyOfDepth(depth);
    // All triangles of one commit share its depth and differ only in their staged position: 6
    // indices at position 30 make records at 30 and 33. A remainder below three makes no triangle,
    // though its staging space is still used up.
    for (int32_t i = 0; i < triangles; ++i) {
        SortedTriangle& t = m_sorted[m_sortedCount + i];
        t.state = m_sortedState;
        t.key = key;
        t.index = m_stagingCount + 3 * i;
    }
    m_sortedCount += triangles;
    m_stagingCount += n;
}

// Reaches the device only when SetFrameMatrix next runs, so it also applies to batches queued
// earlier. SubmitScreenQuads, however, reads the projection at the time of its call, so the
// projection must be set before quads are queued.
void FrameBatcher::SetProjection(const Matrix& projection)
{
    m_projection = projection.Expanded();
}

// When the frame is full the caller gets null and number 0, the identity, so the number is still
// valid in a batch but the pointer must be tested before writing.
Matrix* FrameBatcher::AllocFrameMatrix(int32_t* number)
{
    if (m_matrixCount >= kMaxFrameMatrices) {
        Overflow(kMatrixOverflow, "the frame has no more matrices");
        *number = 0;
        return nullptr;
    }
    *number = m_matrixCount;
    return &m_matrices[m_matrixCount++];
}

// Sends the device only the states whose bits differ from the last word, or all of them after
// ForgetStateWord. Words that differ only in the ignored bits return early and leave the
// remembered word as it was. Code that sets these states directly must forget the word afterwards,
// or later differences are taken against the wrong base.
void FrameBatcher::ApplyStateWord(uint32_t state)
{
    using namespace RenderState;
    const DeviceFlags& flags = m_device.Flags();
    if (!flags.DeviceOpen)
        return;
    const uint32_t old = m_lastState;
    const bool all = !m_stateKnown;
    if (!all && ((old ^ state) & ~kIgnoredInComparison) == 0)
        return;
    m_lastState = state;
    m_stateKnown = true;
    const auto changed = [&](uint32_t mask) { return all || ((old ^ state) & mask) != 0; };
    GfxDevice& gfx = m_device.Gfx();
    TextureSlots& slots = m_device.Textures();

    if (changed(kSlotMask)) {
        const int32_t slot = int32_t(state & kSlotMask);
        gfx.SetTexture(0, slot ? slots.Slot(slot).texture : nullptr);
    }
    // The bits above the shift select a texture from the second bank, which follows the first
    // pool's slots; 0 means no second layer. The stage's operations change only when the layer
    // goes on or off, its texture whenever the bits change.
    const uint32_t second = state >> kSecondStageShift;
    if (all || second != old >> kSecondStageShift) {
        const bool wasOn = !all && (old >> kSecondStageShift) != 0;
        if (second && (all || !wasOn)) {
            gfx.SetStageState(1, GfxStageState::ColorOp, kOpModulate);
            gfx.SetStageState(1, GfxStageState::AlphaOp, kOpSelectArg2);
        } else if (!second && (all || wasOn)) {
            gfx.SetStageState(1, GfxStageState::ColorOp, kOpDisable);
            gfx.SetStageState(1, GfxStageState::AlphaOp, kOpDisable);
        }
        gfx.SetTexture(1, second ? slots.Slot(int32_t(second) + TextureSlots::kPoolSize).texture : nullptr);
    }

    if (changed(kAlphaBlend | kAdditive)) {
        const bool wasBlended = !all && IsBlended(old);
        if (IsBlended(state)) {
            if (!wasBlended) {
                gfx.SetRenderState(GfxRenderState::AlphaBlend, 1);
                if (flags.Stencil)
                    gfx.SetRenderState(GfxRenderState::StencilEnable, 0);
            }
            // Additive drawing adds its colour to the picture, so any fog colour mixed in would
            // brighten what lies behind. Black fog makes distant additive surfaces fade out
            // instead.
            if (state & kAdditive) {
                if (all || m_fogColorInUse != 0) {
                    m_fogColorInUse = 0;
                    gfx.SetRenderState(GfxRenderState::FogColor, 0);
                }
                if (all || !m_additiveOn)
                    gfx.SetRenderState(GfxRenderState::DestBlend, kBlendOne);
                m_additiveOn = true;
            } else {
                if (all || m_additiveOn)
                    gfx.SetRenderState(GfxRenderState::DestBlend, kBlendInvSrcAlpha);
                m_additiveOn = false;
                if (all || m_fogColorInUse != m_fogColor) {
                    m_fogColorInUse = m_fogColor;
                    gfx.SetRenderState(GfxRenderState::FogColor, m_fogColor);
                }
            }
        } else {
            if (all || m_fogColorInUse != m_fogColor) {
                m_fogColorInUse = m_fogColor;
                gfx.SetRenderState(GfxRenderState::FogColor, m_fogColor);
            }
            // Stencil is on for opaque drawing only; the blended branch turns it off when blending
            // starts.
            if (flags.Stencil)
                gfx.SetRenderState(GfxRenderState::StencilEnable, 1);
            gfx.SetRenderState(GfxRenderState::AlphaBlend, 0);
        }
    }
    if (changed(RenderState::kCullClockwise))
        gfx.SetRenderState(GfxRenderState::CullMode,
                           state & RenderState::kCullClockwise ? GfxStateValue::kCullClockwise : kCullNone);
    // The fog, depth write and alpha test bits are all "off" bits, so a word without them has the
    // three enabled.
    if (changed(kFogOff))
        gfx.SetRenderState(GfxRenderState::FogEnable, state & kFogOff ? 0 : 1);
    if (changed(kWrap)) {
        const uint32_t mode = state & kWrap ? kAddressWrap : kAddressClamp;
        gfx.SetStageState(0, GfxStageState::AddressU, mode);
        gfx.SetStageState(0, GfxStageState::AddressV, mode);
    }
    if (changed(kDepthWriteOff))
        gfx.SetRenderState(GfxRenderState::ZWrite, state & kDepthWriteOff ? 0 : 1);
    if (changed(kAlphaTestOff))
        gfx.SetRenderState(GfxRenderState::AlphaTest, state & kAlphaTestOff ? 0 : 1);
    if (flags.Stencil && changed(kStencilZero))
        gfx.SetRenderState(GfxRenderState::StencilRef, state & kStencilZero ? 0 : kStencilReference);
}

// Queues rectangles given in -1..1 with y downwards, four vertices each. They share the blended
// path, so each is sorted by the z of its first corner unless extraState makes it early. The first
// quad that finds no room ends the call and drops the rest.
void FrameBatcher::SubmitScreenQuads(int32_t slot, const ScreenQuadVertex* vertices, int32_t quadCount,
                                     uint32_t extraState)
{
    if (!m_device.Flags().DeviceOpen || quadCount <= 0)
        return;
    const uint32_t state = (uint32_t(slot) & RenderState::kSlotMask) | RenderState::kAlphaBlend |
                           RenderState::kDepthWriteOff | extraState;
    // The projection's diagonal places the quads at view depth 4, where they cover the screen.
    const float p00 = m_projection.m[0][0] != 0.0f ? m_projection.m[0][0] : 1.0f;
    // A zero scale, as before any projection is set, counts as 1 so that the divisions below stay
    // finite.
    const float p11 = m_projection.m[1][1] != 0.0f ? m_projection.m[1][1] : 1.0f;
    for (int32_t q = 0; q < quadCount; ++q) {
        uint8_t* write = nullptr;
        int32_t first = 0;
        if (!GetTexturedVertexCursor(4, &write, &first))
            return;
        DrawBatch* batch = nullptr;
        uint16_t* indices = GetTexturedBatch(state, 6, &batch);
        if (!indices)
            return;
        const ScreenQuadVertex* from = vertices + q * 4;
        auto* to = reinterpret_cast<TexturedVertex*>(write);
        for (int32_t k = 0; k < 4; ++k) {
            const ScreenQuadVertex& v = from[k];
            // The projection multiplies by P00 and divides by the depth of 4, so x = 0.5 stored as
            // 2 / P00 comes back as 0.5. The y is negated because view space points upwards.
            to[k].x = v.x * 4.0f / p00;
            to[k].y = -v.y * 4.0f / p11;
            to[k].z = 4.0f;
            to[k].color = ChannelDoubled(v.alpha) << 24 | ChannelDoubled(v.red) << 16 |
                          ChannelDoubled(v.green) << 8 | ChannelDoubled(v.blue);
            to[k].u = v.u;
            to[k].v = v.v;
        }
        const auto n = uint16_t(first);
        const uint16_t quad[6] = {n, uint16_t(n + 1), uint16_t(n + 2), uint16_t(n + 3), uint16_t(n + 2),
                                  uint16_t(n + 1)};
        std::memcpy(indices, quad, sizeof quad);
        // The vertices are claimed only after the indices were granted, so a refused batch leaves
        // the vertex count unchanged.
        AdvanceTexturedVertexCursor(reinterpret_cast<const uint8_t*>(to + 4));
        CommitBatch(batch, indices + 6, from[0].z);
    }
}

// Draws at once with whatever states are set. It replaces the contents of the processed set's
// device buffer and of index stream 1, which SubmitFrame fills for the frame, so it must not run
// between that upload and DrawSorted.
void FrameBatcher::DrawScreenTriangles(const ProcessedVertex* vertices, int32_t vertexCount,
                                       const uint16_t* indices, int32_t indexCount)
{
    if (vertexCount <= 0 || indexCount < 3)
        return;
    GfxDevice& gfx = m_device.Gfx();
    const VertexBufferRecord* record = CurrentRecord(kProcessedTexturedSet);
    gfx.SetVertexData(record->buffer, vertices, vertexCount * int32_t(sizeof(ProcessedVertex)));
    gfx.SetIndexData(1, indices, indexCount);
    gfx.DrawIndexed(GfxPrimitive::TriangleList, record->buffer, record->layout, 1, 0, indexCount / 3);
}

// Uses a buffer and index stream apart from the frame's, so a pass can fill them in the middle of
// a frame without disturbing batches still to be drawn.
void FrameBatcher::SetShadowTriangles(const TexturedVertex* vertices, int32_t vertexCount, const uint16_t* indices,
                                      int32_t indexCount)
{
    if (vertexCount <= 0 || indexCount < 3)
        return;
    GfxDevice& gfx = m_device.Gfx();
    gfx.SetVertexData(kShadowBuffer, vertices, vertexCount * int32_t(sizeof(TexturedVertex)));
    gfx.SetIndexData(kShadowStream, indices, indexCount);
}

// Draws a range of what SetShadowTriangles uploaded, under the states currently set. Clip-space
// vertices bypass the projection; others are drawn with matrix 0, so they must already be in view
// space.
void FrameBatcher::DrawShadowTriangles(int32_t firstIndex, int32_t triangleCount, bool clipSpace)
{
    if (triangleCount <= 0)
        return;
    GfxDevice& gfx = m_device.Gfx();
    if (clipSpace) {
        Matrix identity;
        identity.Expand();
        gfx.SetTransform(&identity.m[0][0]);
        // The next batch sets its frame matrix again.
        m_currentMatrix = -1;
    } else if (m_currentMatrix != 0) {
        SetFrameMatrix(0);
    }
    gfx.DrawIndexed(GfxPrimitive::TriangleList, kShadowBuffer, GfxVertexLayout::Textured, kShadowStream, firstIndex,
                    triangleCount);
}

// Combines the projection with one of the frame's matrices and records its number, which lets
// callers skip the call when the matrix is already set.
void FrameBatcher::SetFrameMatrix(int32_t number)
{
    Matrix transform;
    transform.Multiply(m_projection, m_matrices[number].Expanded());
    transform.Expand();
    m_device.Gfx().SetTransform(&transform.m[0][0]);
    m_currentMatrix = number;
}

// Adds a quad covering the screen after the frame's last vertices and indices. It must run before
// the upload in SubmitFrame. The pool position does not move, so the upload there adds the quad's
// indices to the count itself.
void FrameBatcher::WriteBlurQuad(int32_t alpha)
{
    VertexBufferRecord* record = CurrentRecord(kTexturedSet);
    if (record->storage.Count() == 0)
        record->storage.AddUninitialized(record->capacity * record->stride);
    // The frame's vertices stop at kFrameVertices, so the set always has room for the quad.
    auto* to = reinterpret_cast<TexturedVertex*>(record->storage.At(record->count * record->stride));
    const float x = 4.0f / m_projection.m[0][0];
    const float y = 4.0f / m_projection.m[1][1];
    // The picture fills only part of a larger target: a display 640 wide in a target 1024 wide
    // gives u = 0.625. The cap at 1 matches the viewport, which SubmitFrame limits to the target's
    // size.
    const float u = std::fmin(1.0f, float(m_device.DisplayWidth()) / float(m_device.BlurWidth()));
    const float v = std::fmin(1.0f, float(m_device.DisplayHeight()) / float(m_device.BlurHeight()));
    const uint32_t color = uint32_t(alpha) << 24 | 0xFFFFFFu;
    to[0] = TexturedVertex{-x, y, 4.0f, color, 0.0f, 0.0f};
    to[1] = TexturedVertex{x, y, 4.0f, color, u, 0.0f};
    to[2] = TexturedVertex{-x, -y, 4.0f, color, 0.0f, v};
    to[3] = TexturedVertex{x, -y, 4.0f, color, u, v};
    for (int32_t k = 0; k < kBlurQuadVertices; ++k)
        m_indexPool[m_poolPosition + k] = uint16_t(record->count + k);
    m_blurQuadIndex = m_poolPosition;
    record->count += kBlurQuadVertices;
}

// Only remembers the record; Draw passes its buffer and layout to the device, so a stream must be
// set before the first Draw.
void FrameBatcher::SetStream(const VertexBufferRecord* record)
{
    m_stream = record;
}

void FrameBatcher::Draw(GfxPrimitive primitive, int32_t stream, int32_t firstIndex, int32_t count)
{
    m_device.Gfx().DrawIndexed(primitive, m_stream->buffer, m_stream->layout, stream, firstIndex, count);
}

// Walks the lists in array order. Batches without a whole triangle are skipped, and clearing the
// used count keeps a second walk from drawing the others again.
void FrameBatcher::DrawLists()
{
    for (DrawBatch* head : m_lists) {
        for (DrawBatch* batch = head; batch; batch = batch->next) {
            if (batch->used < 3)
                continue;
            ApplyStateWord(batch->state);
            SetStream(batch->buffer);
            if (batch->matrix != m_currentMatrix)
                SetFrameMatrix(batch->matrix);
            Draw(GfxPrimitive::TriangleList, 0, batch->start, batch->used / 3);
            batch->used = 0;
        }
    }
}

// Draws the depth-sorted triangles from index stream 1, joining neighbours of equal state into one
// call. Joining never reorders them, so interleaved states cost a call for each change.
void FrameBatcher::DrawSorted()
{
    if (m_sortedCount == 0)
        return;
    if (m_currentMatrix != 0)
        SetFrameMatrix(0);
    m_sorted[m_sortedCount].state = uint32_t(kSentinelState);
    const VertexBufferRecord* textured = CurrentRecord(kTexturedSet);
    const VertexBufferRecord* layered = CurrentRecord(kLayeredSet);
    SetStream(textured);
    bool twoLayers = false;
    int32_t first = 0;
    // The loop runs one past the end to meet the sentinel. For states A, A, B it draws two
    // triangles from index 0 at i = 2, then one from index 6 at i = 3.
    for (int32_t i = 1; i <= m_sortedCount; ++i) {
        if (m_sorted[i].state == m_sorted[first].state)
            continue;
        const uint32_t state = m_sorted[first].state;
        const bool runTwoLayers = (state & RenderState::kTwoLayer) != 0;
        if (runTwoLayers != twoLayers) {
            twoLayers = runTwoLayers;
            SetStream(twoLayers ? layered : textured);
        }
        ApplyStateWord(state);
        Draw(GfxPrimitive::TriangleList, 1, 3 * first, i - first);
        first = i;
    }
}

// Blends the finished picture from the blur target over what the display target holds, in a scene
// of its own because the render target changes. It sets states directly, so it must leave both the
// device and the cached word consistent.
void FrameBatcher::DrawBlurPass()
{
    GfxDevice& gfx = m_device.Gfx();
    const uint32_t depthMode = gfx.GetRenderState(GfxRenderState::ZEnable);
    gfx.SetRenderTarget(nullptr);
    gfx.SetViewport(0, 0, m_device.DisplayWidth(), m_device.DisplayHeight(), 0.0f, 1.0f);
    gfx.BeginScene();
    SetFrameMatrix(0);
    SetStream(CurrentRecord(kTexturedSet));
    gfx.SetTexture(0, m_device.BlurTarget());
    gfx.SetRenderState(GfxRenderState::CullMode, kCullNone);
    gfx.SetRenderState(GfxRenderState::AlphaBlend, 1);
    gfx.SetRenderState(GfxRenderState::SrcBlend, kBlendSrcAlpha);
    gfx.SetRenderState(GfxRenderState::DestBlend, kBlendInvSrcAlpha);
    gfx.SetRenderState(GfxRenderState::AlphaTest, 0);
    gfx.SetRenderState(GfxRenderState::ZWrite, 0);
    gfx.SetRenderState(GfxRenderState::ZEnable, 0);
    const uint32_t fog = gfx.GetRenderState(GfxRenderState::FogEnable);
    gfx.SetRenderState(GfxRenderState::FogEnable, 0);
    Draw(GfxPrimitive::TriangleStrip, 0, m_blurQuadIndex, 2);
    gfx.SetRenderState(GfxRenderState::FogEnable, fog);
    gfx.SetRenderState(GfxRenderState::AlphaTest, 1);
    gfx.SetRenderState(GfxRenderState::ZEnable, depthMode);
    gfx.SetRenderState(GfxRenderState::CullMode, kCullClockwise);
    // Matches the DestBlend set by hand above. With the word forgotten, the next call sends every
    // state it covers, which also turns depth writes back on.
    m_additiveOn = false;
    ForgetStateWord();
    ApplyStateWord(RenderState::kAdditive);
    gfx.EndScene();
}

// Draws and presents the collected frame. Everything is uploaded before the first draw, so
// vertices or batches added by the pass callbacks would not reach the device's buffers.
void FrameBatcher::SubmitFrame(const FrameParams& params)
{
    const DeviceFlags& flags = m_device.Flags();
    GfxDevice& gfx = m_device.Gfx();
    if (!flags.DeviceOpen || flags.DeviceLost || !gfx.HasDevice())
        return;

    // The device may have been made again since the last frame, with its states back at their defaults:
    // the first batch applies its whole word.
    ForgetStateWord();
    SortTrianglesByKey(m_sorted.begin(), m_sortScratch.begin(), m_sortedCount);
    // Gathers the staged indices in sorted order, three per triangle, so that triangle i starts at
    // index 3 * i of stream 1.
    for (int32_t i = 0; i < m_sortedCount; ++i)
        std::memcpy(m_sortedIndices.At(3 * i), m_staging.At(m_sorted[i].index), 3 * sizeof(uint16_t));

    // Amount 128 would keep nothing of the old picture, so the frame is drawn straight to the
    // display instead.
    const bool blur = params.motionBlur && params.blurActive && params.blurAmount != 128 && !flags.MovieFrame &&
                      m_device.BlurTarget() && !flags.Unclipped;
    if (blur)
        WriteBlurQuad(MotionBlurAlpha(params.blurAmount, params.frameSeconds));

    // The frame's data goes to the device's buffers, whose old contents are orphaned.
    for (int32_t set = 0; set < kSetCount; ++set) {
        const VertexBufferRecord* record = CurrentRecord(VertexSet(set));
        if (record->count > 0)
            gfx.SetVertexData(record->buffer, record->storage.begin(), record->count * record->stride);
    }
    gfx.SetIndexData(0, m_indexPool.begin(), m_poolPosition + (blur ? kBlurQuadVertices : 0));
    gfx.SetIndexData(1, m_sortedIndices.begin(), m_sortedCount * 3);

    if (blur) {
        gfx.SetRenderTarget(m_device.BlurTarget());
        const int32_t w = m_device.DisplayWidth() < m_device.BlurWidth() ? m_device.DisplayWidth() : m_device.BlurWidth();
        const int32_t h =
            m_device.DisplayHeight() < m_device.BlurHeight() ? m_device.DisplayHeight() : m_device.BlurHeight();
        gfx.SetViewport(0, 0, w, h, 0.0f, 1.0f);
    }
    // A movie frame is not cleared, so the picture already in the target stays beneath what is
    // drawn here.
    if (!flags.MovieFrame)
        gfx.Clear(kClearTarget | kClearDepth | (flags.Stencil ? kClearStencil : 0u), m_device.ClearColor(), 1.0f,
                  RenderState::kStencilReference);
    gfx.BeginScene();
    m_currentMatrix = -1;
    SetFrameMatrix(0);
    gfx.SetRenderState(GfxRenderState::ZFunc, kCompareLessEqual);
    DrawLists();
    if (params.pass)
        params.pass->DrawAfterOpaque();
    // Set again because the pass may have changed the depth comparison. Sorted triangles follow
    // the opaque ones and the pass's own drawing so that they blend over both.
    gfx.SetRenderState(GfxRenderState::ZFunc, kCompareLessEqual);
    DrawSorted();
    if (params.pass)
        params.pass->DrawOverFrame();
    gfx.EndScene();
    if (blur)
        DrawBlurPass();
    gfx.Present();
    // From here the cursors and batch requests are refused until ResetFrameBuffers opens the next
    // frame.
    m_frameOpen = false;
}

} // namespace vyk
