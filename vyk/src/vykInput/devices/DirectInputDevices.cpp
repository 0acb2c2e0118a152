/*
 * Turns the pads, mouse and keyboard of an InputBackend into records with ids and into lists of
 * InputEvent. Create opens the backend, Enumerate fills the table through Configure, Acquire opens
 * a device together with the keyboard, and Poll reads both. They share g_table and its single
 * pending buffer: a poll makes its events there, and those that do not fit the caller's array wait
 * for the next Poll of the same id. Enumerate empties the table, so ids handed out before it are
 * no longer found.
 */
#include "vykInput/devices/DirectInputDevices.h"

#include "platform/input/InputBackend.h"
#include "vykApp/system/PcSettings.h"
#include "vykInput/devices/KeyNames.h"
#include "vykSys/log/DebugLog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vyk {

namespace {

// The most one poll can make: a device's buffered changes or its whole state, the mouse, and every
// named key.
constexpr int32_t kPendingCapacity = DirectInputDevices::kBufferedItems + InputBackend::kMaxPadAxes +
                                     InputBackend::kMaxPadButtons + 2 * InputBackend::kMouseAxisCount +
                                     InputBackend::kKeyCount;
constexpr int32_t kRawAxisMax = 32767;

struct DeviceTable {
    InputBackend* backend = nullptr;
    DirectInputDeviceRecord records[DirectInputDevices::kMaxDevices] = {};
    int32_t nextDeviceId = 0; // never reset: an id names one device for the whole run
    int32_t gamepadCount = 0;
    // -1 stands for none; Find matches no negative id, so it can be passed on unchecked.
    int32_t keyboardId = -1;
    int32_t mouseId = -1;

    // A poll's events that did not fit into the caller's array, for the next call with that id.
    InputEvent pending[kPendingCapacity] = {};
    // The waiting events are pendingFirst up to, not including, pendingCount: the count is an end
    // position and does not shrink as events are handed out.
    int32_t pendingFirst = 0;
    int32_t pendingCount = 0;
    int32_t pendingId = -1;

    // One buffer serves every buffered read.
    RawInputItem items[DirectInputDevices::kBufferedItems] = {};
};

DeviceTable g_table;

DirectInputDeviceRecord* Find(int32_t id)
{
    if (id < 0)
        return nullptr;
    for (DirectInputDeviceRecord& record : g_table.records)
        if (record.inUse && record.info.id == id)
            return &record;
    return nullptr;
}

void ClearPending()
{
    g_table.pendingFirst = g_table.pendingCount = 0;
    g_table.pendingId = -1;
}

// Keeps info and handle, so that OpenRecord can set the same device up again later.
void CloseRecord(DirectInputDeviceRecord& record)
{
    if (record.open && g_table.backend)
        g_table.backend->CloseDevice(record.info.kind, record.handle);
    record.open = false;
    record.lost = false;
}

// Needs a backend. A record that is already open is not opened a second time; only its lost mark
// goes.
bool OpenRecord(DirectInputDeviceRecord& record)
{
    if (!record.open)
        record.open = g_table.backend->OpenDevice(record.info.kind, record.handle);
    record.lost = false;
    return record.open;
}

// Events are made into the pending buffer, then handed out.
class EventList {
public:
    void Add(int32_t kind, int32_t index, uint32_t time, int32_t state, float value)
    {
        // An event past the capacity is dropped, not written beyond the array.
        if (g_table.pendingCount < kPendingCapacity)
            g_table.pending[g_table.pendingCount++] = {kind, index, static_cast<int32_t>(time), state, value};
    }
    void AddPress(int32_t kind, int32_t index, uint32_t time, bool down)
    {
        Add(kind, index, time, down ? InputEvent::kDown : InputEvent::kUp, down ? 1.0f : 0.0f);
    }
};

// Whether the device can be read now, and whether it must be read whole: a device that was lost, or
// not set up, is set up again and read whole, so that nothing held from before stays held.
bool Readable(DirectInputDeviceRecord& record, bool* whole)
{
    if (!g_table.backend->HasFocus()) {
        // Only marked here: the device stays open, and the first read after the focus returns
        // takes the branch below.
        record.lost = true;
        return false;
    }
    if (!record.open || record.lost) {
        *whole = true;
        return OpenRecord(record);
    }
    // whole is left as the caller set it, so a flush asked for by the caller still stands.
    return true;
}

// The further axes of a pad (the camera stick and the triggers) count only while the player lets the
// pad steer the camera. Without the PC settings every setting reads as zero.
float PadAxisValue(int32_t axis, int32_t raw)
{
    const PcSettings* settings = PcSettings::Instance();
    // Axes 0 and 1 pass whatever the setting is.
    if (axis >= 2 && (!settings || settings->GamepadCamera == 0))
        return 0.0f;
    return static_cast<float>(DirectInputDevices::PadAxis(raw)) * 0.001f;
}

// Reads either the buffered changes, in the order they came, or with flush the present state of
// every axis and button. Readable can turn the first into the second.
void ReadPad(DirectInputDeviceRecord& record, bool flush, EventList& events)
{
    InputBackend* backend = g_table.backend;
    const InputDeviceRecord& info = record.info;
    if (!Readable(record, &flush))
        return;
    if (!flush) {
        const int32_t n = backend->ReadItems(info.kind, record.handle, g_table.items, DirectInputDevices::kBufferedItems);
        if (n < 0) {
            // A closed record makes Readable ask for a whole read at the next poll, so changes
            // missed through the failure are made good by the full state.
            CloseRecord(record);
            return;
        }
        for (int32_t i = 0; i < n; ++i) {
            const RawInputItem& item = g_table.items[i];
            if (item.kind == RawInputItem::kAxis && item.index >= 0 && item.index < info.axisCount)
                events.Add(InputEvent::kAxis, item.index, item.time, 0, PadAxisValue(item.index, item.value));
            else if (item.kind == RawInputItem::kButton && item.index >= 0 && item.index < info.buttonCount)
                events.AddPress(InputEvent::kButton, item.index, item.time, item.value != 0);
        }
        return;
    }
    // The buffered changes are older than the state read next. Left in place, they would come out
    // at the following poll and put back outdated values.
    backend->DropItems(info.kind, record.handle);
    int32_t axes[InputBackend::kMaxPadAxes];
    uint8_t buttons[InputBackend::kMaxPadButtons];
    if (!backend->ReadPad(record.handle, axes, buttons)) {
        CloseRecord(record);
        return;
    }
    const uint32_t now = backend->Milliseconds();
    // Configure limits both counts to the sizes of these arrays, so the loops stay inside them.
    // Buttons that are up are reported too, which ends a press whose release was never seen.
    for (int32_t j = 0; j < info.axisCount; ++j)
        events.Add(InputEvent::kAxis, j, now, 0, PadAxisValue(j, axes[j]));
    for (int32_t j = 0; j < info.buttonCount; ++j)
        events.AddPress(InputEvent::kButton, j, now, buttons[j] != 0);
}

// The mouse reports every axis and button every poll, moved or not: x, y and the wheel as axes 2, 3
// and 4.
void ReadMouse(DirectInputDeviceRecord& record, EventList& events)
{
    // Only there because Readable needs it: the mouse is read whole in any case.
    bool whole = false;
    MouseReading reading;
    if (!Readable(record, &whole) || !g_table.backend->ReadMouse(&reading))
        return;
    const uint32_t now = g_table.backend->Milliseconds();
    // The two leading zeros let the axis number serve as the index; the loop below starts at 2 and
    // never reports them.
    const int32_t raw[InputBackend::kMouseAxisCount] = {0, 0, reading.dx, reading.dy, reading.wheel};
    const int32_t axes = std::min(record.info.axisCount, InputBackend::kMouseAxisCount);
    const PcSettings* settings = PcSettings::Instance();
    // Without settings the factor is 0, so the axes are still reported but do not move.
    const float factor = settings ? settings->MouseFactor : 0.0f;
    for (int32_t j = 2; j < axes; ++j)
        events.Add(InputEvent::kAxis, j, now, 0, factor * static_cast<float>(raw[j]) * DirectInputDevices::kMouseScale);
    // Bit j stands for button j: a value of 5 reports 0 and 2 down and the others up. The bound of
    // 32 keeps the shift count below 32.
    for (int32_t j = 0; j < record.info.buttonCount && j < 32; ++j)
        events.AddPress(InputEvent::kButton, j, now, (reading.buttons >> j) & 1);
}

void ReadKeyboard(DirectInputDeviceRecord& record, bool flush, EventList& events)
{
    InputBackend* backend = g_table.backend;
    if (!Readable(record, &flush))
        return;
    if (!flush) {
        const int32_t n = backend->ReadItems(kKeyboardDevice, record.handle, g_table.items, DirectInputDevices::kBufferedItems);
        for (int32_t i = 0; i < n; ++i) {
            const RawInputItem& item = g_table.items[i];
            // Keys without a name are left out here and in the whole read below, so no reader gets
            // a key it cannot name.
            if (item.kind == RawInputItem::kKey && KeyNames::Name(item.index))
                events.AddPress(InputEvent::kKey, item.index, item.time, item.value != 0);
        }
        return;
    }
    // As with the pad, old changes must go before the state is read, or they would follow it at
    // the next poll.
    backend->DropItems(kKeyboardDevice, record.handle);
    uint8_t down[InputBackend::kKeyCount];
    if (!backend->ReadKeys(down)) {
        CloseRecord(record);
        return;
    }
    const uint32_t now = backend->Milliseconds();
    for (int32_t k = 0; k < InputBackend::kKeyCount; ++k)
        if (KeyNames::Name(k))
            events.AddPress(InputEvent::kKey, k, now, down[k] != 0);
}

// Hands out the oldest waiting events. With 25 waiting and room for 10, successive calls give 10,
// 10 and 5; the last one clears the buffer and its id, so the Poll after it reads the device
// again. A negative capacity counts as 0.
int32_t TakePending(InputEvent* events, int32_t capacity)
{
    const int32_t n = std::min(std::max(capacity, 0), g_table.pendingCount - g_table.pendingFirst);
    memcpy(events, g_table.pending + g_table.pendingFirst, sizeof(InputEvent) * static_cast<size_t>(n));
    g_table.pendingFirst += n;
    if (g_table.pendingFirst == g_table.pendingCount)
        ClearPending();
    return n;
}

} // namespace

bool DirectInputDevices::Create(InputBackend* backend)
{
    // Must come before the records are wiped: closing a device needs its handle and the old
    // backend.
    ReleaseInputDevices();
    for (DirectInputDeviceRecord& record : g_table.records)
        record = {};
    g_table.gamepadCount = 0;
    ClearPending();
    // On failure the table has no backend, so Enumerate returns -1 and Acquire returns false.
    if (!backend || !backend->Open())
        return false;
    g_table.backend = backend;
    return true;
}

int32_t DirectInputDevices::Enumerate(InputDeviceRecord* out, int32_t capacity)
{
    for (int32_t i = 0; i < capacity; ++i)
        out[i] = {};
    for (DirectInputDeviceRecord& record : g_table.records) {
        // Devices are closed before their records are overwritten, as the handle is lost with the
        // record.
        CloseRecord(record);
        record = {};
    }
    ClearPending();
    g_table.gamepadCount = 0;
    // The keyboard and the mouse are listed again like every other device.
    g_table.keyboardId = g_table.mouseId = -1;
    if (!g_table.backend)
        return -1;
    AttachedDevice attached[kMaxDevices];
    const int32_t count = g_table.backend->ListDevices(attached, kMaxDevices);
    for (int32_t i = 0; i < count; ++i)
        Configure(attached[i]);
    // Devices beyond the caller's capacity are not copied out but stay in the table. A result of 0
    // means no devices, while -1 means no backend.
    int32_t copied = 0;
    for (const DirectInputDeviceRecord& record : g_table.records)
        if (record.inUse && copied < capacity)
            out[copied++] = record.info;
    return copied;
}

void DirectInputDevices::Configure(const AttachedDevice& device)
{
    // Indexed by the device kind, so the strings must stay in the order of the kind values.
    static constexpr const char* kConfigNames[] = {"", "keyboard", "mouse + keyboard", "gamepad + keyboard"};
    // One keyboard and one mouse: the first that can be set up.
    switch (device.kind) {
    case kKeyboardDevice:
        if (g_table.keyboardId >= 0)
            return;
        break;
    case kMouseDevice:
        if (g_table.mouseId >= 0)
            return;
        break;
    case kPadDevice:
        break;
    default:
        return;
    }
    DirectInputDeviceRecord* record = nullptr;
    for (DirectInputDeviceRecord& slot : g_table.records)
        if (!slot.inUse) {
            record = &slot;
            break;
        }
    // With every slot in use, further devices are passed over silently.
    if (!record)
        return;
    *record = {};
    InputDeviceRecord& info = record->info;
    // A device rejected below has used up its id, so ids can have gaps but do not repeat.
    info.id = g_table.nextDeviceId++;
    info.kind = device.kind;
    // Reads use these counts as loop limits over fixed arrays, so whatever the backend reports is
    // cut to their sizes.
    info.buttonCount = std::clamp(device.buttonCount, 0, device.kind == kKeyboardDevice ? InputBackend::kKeyCount
                                                                                         : InputBackend::kMaxPadButtons);
    info.axisCount = std::clamp(device.axisCount, 0, InputBackend::kMaxPadAxes);
    snprintf(info.configName, sizeof(info.configName), "%s", kConfigNames[device.kind]);
    snprintf(record->productName, sizeof(record->productName), "%s", device.name);
    snprintf(info.productNameCopy, sizeof(info.productNameCopy), "%s", device.name);
    memcpy(info.guidProductCopy, device.productId, sizeof(info.guidProductCopy));
    record->handle = device.handle;
    record->inUse = 1;
    // Listing only tests the device: it is read only once it is acquired.
    if (!OpenRecord(*record)) {
        DebugTrace("DirectInputDevices::Configure: rejecting '%s', which cannot be opened\n", device.name);
        // Gives the slot back to the next device. The keyboard and mouse ids are not set yet, so
        // another device of that kind still gets its turn.
        record->inUse = 0;
        return;
    }
    CloseRecord(*record);
    if (device.kind == kKeyboardDevice)
        g_table.keyboardId = info.id;
    else if (device.kind == kMouseDevice)
        g_table.mouseId = info.id;
    else
        ++g_table.gamepadCount;
}

bool DirectInputDevices::Acquire(int32_t id)
{
    DirectInputDeviceRecord* record = Find(id);
    DirectInputDeviceRecord* keyboard = Find(g_table.keyboardId);
    // A keyboard must be in the table whatever is acquired, since every Poll reads it as well.
    if (!record || !keyboard || !g_table.backend)
        return false;
    // Events left from an earlier poll, of this or another id, are not handed out after a new
    // start.
    ClearPending();
    switch (record->info.kind) {
    case kKeyboardDevice:
        return OpenRecord(*record);
    case kMouseDevice:
    case kPadDevice:
        return OpenRecord(*record) && OpenRecord(*keyboard);
    default:
        FatalError("INSKU: trying to init unknown device!\n");
    }
}

bool DirectInputDevices::Release(int32_t id)
{
    DirectInputDeviceRecord* record = Find(id);
    if (!record)
        return false;
    if (g_table.pendingId == id)
        ClearPending();
    // The record stays in the table and can be acquired again. A Poll also opens it again, through
    // Readable, and then reads it whole.
    CloseRecord(*record);
    // The keyboard was opened along with the device and is closed with it. The call ends there,
    // because the keyboard's own kind fails this test; without a keyboard it finds no record.
    if (record->info.kind != kKeyboardDevice)
        Release(g_table.keyboardId);
    return true;
}

int32_t DirectInputDevices::Poll(int32_t id, InputEvent* events, int32_t capacity, bool flush)
{
    DirectInputDeviceRecord* record = Find(id);
    if (!record || !g_table.backend)
        FatalError("INPSKU: Trying to poll a non-existing ID!\n");
    // Leftovers of this id go out first, and such a call neither reads the device nor looks at
    // flush. Leftovers of another id are dropped, as the buffer holds one poll at a time.
    if (g_table.pendingCount > 0) {
        if (g_table.pendingId == id)
            return TakePending(events, capacity);
        ClearPending();
    }
    EventList list;
    if (record->info.kind == kPadDevice)
        ReadPad(*record, flush, list);
    else if (record->info.kind == kMouseDevice)
        ReadMouse(*record, list);
    // Keys follow the device's own events in the same list. For the keyboard's own id neither
    // branch above applies, so its keys are read just once.
    DirectInputDeviceRecord* keyboard = Find(g_table.keyboardId);
    if (!keyboard)
        FatalError("INPSKU: Error! No keyboard present!\n");
    ReadKeyboard(*keyboard, flush, list);
    // Set before the events are taken, because TakePending resets it when nothing is left over.
    g_table.pendingId = id;
    return TakePending(events, capacity);
}

bool DirectInputDevices::DevicesChanged()
{
    return g_table.backend && g_table.backend->TakeDevicesChanged();
}

int32_t DirectInputDevices::DeadZone(int32_t value)
{
    const int32_t magnitude = std::min(std::abs(value), kAxisRange);
    if (magnitude <= kDeadZone)
        return 0;
    // Stretches what lies beyond the dead zone over the full range, so values start near 0 at its
    // edge instead of jumping. If the range were 1000 and the dead zone 200, 600 would give 400 *
    // 1000 / 800 = 500, and 1000 would stay 1000. Multiplying first keeps the integer division
    // from losing the fraction.
    const int32_t spread = (magnitude - kDeadZone) * kAxisRange / (kAxisRange - kDeadZone);
    return value < 0 ? -spread : spread;
}

int32_t DirectInputDevices::PadAxis(int32_t raw)
{
    // Scales to the axis range before the dead zone is applied, since that is measured in scaled
    // units. With the same assumed numbers, raw 16384 scales to 500 and comes out as 300 * 1000 /
    // 800 = 375.
    const int32_t scaled = std::clamp(raw * kAxisRange / kRawAxisMax, -kAxisRange, kAxisRange);
    return DeadZone(scaled);
}

bool ReleaseInputDevices()
{
    // The records go first, because CloseRecord reaches the devices through the backend that is
    // closed and forgotten below. A second call finds nothing open and no backend, and returns
    // true as well.
    for (DirectInputDeviceRecord& record : g_table.records)
        CloseRecord(record);
    ClearPending();
    if (g_table.backend)
        g_table.backend->Close();
    g_table.backend = nullptr;
    return true;
}

} // namespace vyk
