#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/containers/Handle.h"
#include "vykSys/containers/Map.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/memory/Service.h"
#include "vykSys/text/String.h"

#include <cstdint>

namespace vyk {

class PhysAnimEntity;

// Short on-screen texts that game code and scripts post, each shown for kLife seconds: general
// messages in the debug text lines, in posting order, and one text per creature drawn at one of its
// bones. Posting for a creature replaces its text, so code may post a creature's state every frame
// without flooding the screen. The "Disable script debug print" flag of "Debug Common" silences
// posting. Both collections belong to the one DebugMessages service; without it nothing is posted and
// the counts are 0. The main layer ages and draws them once per frame. Texts are cut to kTextSize - 1
// characters.
class DebugMessages : public Service<DebugMessages, AllocKind::TqCommon, "DebugMessages"> {
public:
    static constexpr float kLife = 3.0f;
    static constexpr int32_t kTextSize = 256;

    static void Add(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // The creature is given by its weak handle: a text whose creature has gone is dropped unseen. A
    // null handle (no creature) is kept under the null key and dropped at the next update.
    static void SetForObject(const RefCountPtr<Handle<PhysAnimEntity>>& creature, int32_t bone, const char* format, ...)
        __attribute__((format(printf, 3, 4)));
    // Prints the messages (an empty line after them), ages them by dt and removes those whose life
    // ran out; draws the creature texts likewise. dt 0 shows everything without ageing it.
    static void Update(float dt);
    // Removes every creature text at once.
    static void ClearObjectTexts();
    // Removes everything (start of a test, end of the program).
    static void Reset();

    static int32_t MessageCount();
    // The text of a message shown now, in posting order; "" outside them.
    static String MessageText(int32_t index);
    static int32_t ObjectTextCount();

private:
    friend Service;
    DebugMessages() = default;

    struct Entry {
        String text;
        RefCountPtr<Handle<PhysAnimEntity>> handle;
        int32_t bone = 0;
        float life = kLife;
    };

    Array<Entry> m_messages{AllocKind::TqCommon};
    Map<PhysAnimEntity*, Entry> m_objectTexts;
};

} // namespace vyk
