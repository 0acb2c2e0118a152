/*
 * Keeps short-lived debug texts and shows them from Update: plain messages as printed lines, and
 * one text per creature drawn at a bone. Add and SetForObject fill the two stores, and Update
 * shows each entry before ageing it by dt and dropping what has run out. Without an instance the
 * calls do nothing or answer empty.
 */
#include "vykScene/creature/DebugMessages.h"

#include "vykRender/device/RenderDevice.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykSys/chars/FormattedText.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/Map.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/text/String.h"

#include <cstdarg>
#include <cstdio>

namespace vyk {

namespace {

// "Debug Common" flag 25.
constexpr uint32_t kDisableGroup = 5;
constexpr uint32_t kDisableFlag = 25;
const Vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};

// The formatted text, cut at kTextSize - 1 characters.
String FormatText(const char* format, va_list args)
{
    return String::FromText(FormattedText<DebugMessages::kTextSize>(format, args).CText());
}

} // namespace

void DebugMessages::Add(const char* format, ...)
{
    DebugMessages* messages = Instance();
    // Tested before formatting, so disabled messages cost little. Entries already held still run
    // out through Update.
    if (!messages || DebugFlags::IsSet(kDisableGroup, kDisableFlag))
        return;
    va_list args;
    va_start(args, format);
    Entry entry;
    entry.text = FormatText(format, args);
    va_end(args);
    messages->m_messages.Add(entry);
}

void DebugMessages::SetForObject(const RefCountPtr<Handle<PhysAnimEntity>>& creature, int32_t bone, const char* format, ...)
{
    DebugMessages* messages = Instance();
    if (!messages || DebugFlags::IsSet(kDisableGroup, kDisableFlag))
        return;
    va_list args;
    va_start(args, format);
    String text = FormatText(format, args);
    va_end(args);
    // A second text for the same creature replaces the first and restarts its life. Handles
    // without a creature share the null key, and Update drops that entry undrawn.
    Entry& entry = messages->m_objectTexts[creature ? creature->Get() : nullptr];
    entry.text = text;
    // Kept beside the raw pointer key, which cannot tell whether the creature still exists.
    entry.handle = creature;
    entry.bone = bone;
    entry.life = kLife;
}

void DebugMessages::Update(float dt)
{
    DebugMessages* self = Instance();
    if (!self)
        return;
    RenderDevice* device = RenderDevice::Instance();
    Array<Entry>& messages = self->m_messages;
    for (Entry& entry : messages) {
        if (device)
            device->PrintLine("%s\n", entry.text.CText());
        entry.life -= dt;
        // Clamped because the expiry test below compares with exactly zero: 0.02 left and a step
        // of 0.03 gives 0, not -0.01.
        if (entry.life < 0.0f)
            entry.life = 0.0f;
    }
    // Noted before the removal, so the closing blank line also follows messages that expire now.
    const bool printed = !messages.IsEmpty();
    int32_t expired = 0;
    // Counts only the expired run at the front; an expired message behind a living one stays and
    // is printed until it reaches the front.
    while (expired < messages.Count() && messages[expired].life == 0.0f)
        ++expired;
    if (expired > 0) {
        // Everything after the expired front keeps its order.
        for (int32_t i = expired; i < messages.Count(); ++i)
            messages[i - expired] = messages[i];
        for (int32_t i = 0; i < expired; ++i)
            messages.RemoveLast();
    }
    if (printed && device)
        device->PrintLine("\n");

    Map<PhysAnimEntity*, Entry>& texts = self->m_objectTexts;
    for (auto it = texts.begin(); it != texts.end();) {
        Entry& entry = it->second;
        PhysAnimEntity* creature = entry.handle ? entry.handle->Get() : nullptr;
        if (!creature) {
            it = texts.Erase(it);
            continue;
        }
        // Passed through "%s" so that a percent sign in the text is not read as a format.
        DrawCreatureDebugTextAtBone(creature, kWhite, entry.bone, "%s", entry.text.CText());
        entry.life -= dt;
        if (entry.life < 0.0f)
            it = texts.Erase(it);
        else
            ++it;
    }
}

void DebugMessages::ClearObjectTexts()
{
    if (DebugMessages* self = Instance()) {
        Map<PhysAnimEntity*, Entry>& texts = self->m_objectTexts;
        while (texts.begin() != texts.end())
            texts.Erase(texts.begin());
    }
}

void DebugMessages::Reset()
{
    if (DebugMessages* self = Instance())
        self->m_messages.Clear();
    ClearObjectTexts();
}

int32_t DebugMessages::MessageCount()
{
    const DebugMessages* self = Instance();
    return self ? self->m_messages.Count() : 0;
}

String DebugMessages::MessageText(int32_t index)
{
    const DebugMessages* self = Instance();
    if (!self || index < 0 || index >= self->m_messages.Count())
        return String();
    return self->m_messages[index].text;
}

// Counts by walking the map, including texts whose creature is gone until the next Update drops
// them.
int32_t DebugMessages::ObjectTextCount()
{
    const DebugMessages* self = Instance();
    if (!self)
        return 0;
    int32_t count = 0;
    for (auto it = self->m_objectTexts.begin(); it != self->m_objectTexts.end(); ++it)
        ++count;
    return count;
}

} // namespace vyk
