/*
 * Holds two behaviours that deal with regions. One reads three texts from its init record and,
 * when a detector reports a creature whose name contains the filter text, asks the region manager
 * to dump one region and load another. The other works through three steps in successive calls: it
 * draws a loading text, requests a flush and then finishes. Where the region manager or a drawing
 * service is absent, the step that needs it is skipped.
 */
#include "vykScene/utility/RegionBehaviors.h"

#include "vykFile/tables/StringTableManager.h"
#include "vykRender/device/RenderDevice.h"
#include "vykRender/device/TextRenderer.h"
#include "vykRender/font/FontScale.h"
#include "vykRender/font/PixmapFont.h"
#include "vykRender/font/PixmapFontManager.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/region/RegionManager.h"
#include "vykScene/utility/UtilityBehaviors.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/Vec4.h"
#include "vykSys/text/Symbol.h"

#include <cstring>

namespace vyk {

namespace {

// The text the slot at slotOffset of the record names, or null for an empty slot. size is the record's
// length when it is known (negative when not); a slot or a text that leaves it is refused.
const char* SlotText(const uint8_t* record, int32_t size, int32_t slotOffset, const Creature* creature)
{
    int32_t target = 0;
    // Copied bytewise, because a plain byte pointer promises no alignment for an int32_t.
    std::memcpy(&target, record + slotOffset, sizeof(target));
    if (target == 0)
        return nullptr;
    // When the size is known, the text must both start and end inside the record. For size 40 and
    // target 32, memchr looks for the terminator in the last 8 bytes; the range tests come first
    // so that this length is positive.
    const bool inside =
        size < 0 || (target > 0 && target < size && std::memchr(record + target, 0, size_t(size - target)));
    if (!inside) {
        DebugPrint("RegionLoaderBehavior::Init: creature '%s' has a text at %d that leaves its init record of %d "
                   "bytes\n",
                   creature ? creature->Name().CText() : "", target, size);
        return nullptr;
    }
    return reinterpret_cast<const char*>(record + target);
}

} // namespace

void RegionLoaderBehavior::Init(const void* initData)
{
    const auto* record = static_cast<const uint8_t*>(
        CheckedInitRecord(*this, initData, int32_t(sizeof(RegionLoaderInitData)), "regionloader"));
    if (!record)
        return;
    const Creature* creature = CreatureOf(*this);
    // The length is known just for the creature's own init record; a record from elsewhere gets
    // -1.
    const int32_t size = creature && initData == creature->GetInitData() ? creature->InitDataSize() : -1;
    const int32_t slots[] = {offsetof(RegionLoaderInitData, loadRegion), offsetof(RegionLoaderInitData, dumpRegion),
                             offsetof(RegionLoaderInitData, nameFilter)};
    // Paired with slots by index, so both arrays must keep the same order.
    String* names[] = {&m_loadRegion, &m_dumpRegion, &m_nameFilter};
    for (int32_t i = 0; i < 3; ++i) {
        // An empty or refused slot leaves its string untouched, and HandleDetectorResults makes no
        // request for a region string that is empty.
        if (const char* text = SlotText(record, size, slots[i], creature))
            *names[i] = String::FromText(text);
    }
}

bool RegionLoaderBehavior::HandleDetectorResults(DetectorResultsMsg& msg)
{
    RegionManager* regions = RegionManager::Instance();
    // The filter has to be tested here, since strstr finds an empty string in any name and every
    // creature would match.
    if (!msg.reports || !regions || m_nameFilter.IsEmpty())
        return true;
    for (uint32_t i = 0; i < msg.results; ++i) {
        const Creature* other = Creature::AsCreature(msg.reports[i].other.collideable);
        if (!other || !std::strstr(other->Name().CText(), m_nameFilter.CText()))
            continue;
        // The dump is requested before the load. The loop then goes on, so each matching report
        // makes its requests again.
        if (!m_dumpRegion.IsEmpty())
            regions->RequestDump(m_dumpRegion);
        if (!m_loadRegion.IsEmpty())
            regions->RequestLoad(m_loadRegion);
    }
    return true;
}

String WaitForRegionLoad::Name()
{
    return String::FromText("WaitForRegionLoad");
}

void WaitForRegionLoad::HandleProcess(ProcessMsg&)
{
    // The count picks the step: 0 draws, 1 flushes, 2 finishes. The text is thus drawn one call
    // before the flush is requested.
    if (m_frameCount == 0) {
        DrawLoadingScreen();
    } else if (m_frameCount == 1) {
        if (RegionManager* regions = RegionManager::Instance())
            regions->RequestFlush();
    } else {
        Finish();
    }
    ++m_frameCount;
}

String WaitForRegionLoad::LoadingText()
{
    String text = String::FromText(kLoadingText);
    StringTableManager* tables = StringTableManager::Instance();
    if (!tables)
        return text;
    RefCountPtr<StringTable> table;
    tables->Get(table, Symbol::FromText(kStringTable));
    // Without a string table manager or this table, the built-in text is returned.
    if (table)
        table->Lookup(Symbol::FromText(kLoadingKey), text);
    return text;
}

void WaitForRegionLoad::DrawLoadingScreen()
{
    RenderDevice* device = RenderDevice::Instance();
    PixmapFontManager* fonts = PixmapFontManager::Instance();
    TextRenderer* renderer = device ? device->GetTextRenderer() : nullptr;
    if (!renderer || !fonts)
        return;
    RefCountPtr<PixmapFont> font = fonts->GetFont(Symbol::FromText(kFont));
    if (!font)
        return;
    ScaleFontToScreen(*device, font.Get());
    const String text = LoadingText();
    float width = 0.0f;
    float height = 0.0f;
    renderer->MeasureText(&width, &height, text.CText());
    // Offsets of half the measured size centre the text on the origin: one 200 wide and 20 high
    // starts at -100, 10.
    renderer->DrawTextColoured(-width / 2.0f, height / 2.0f, Vec4{1.0f, 1.0f, 1.0f, 1.0f}, text.CText());
}

} // namespace vyk
