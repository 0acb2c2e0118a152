/*
 * Builds the common key map by wiring fixed tables of channel numbers to the first devices found.
 * The devices are kept in g_devices, which all maps of this class share, so a later map wires
 * itself to the same ones. Construction collects devices first and then installs the tables;
 * afterwards the work of each frame is the base map's.
 */
#include "vykInput/common/CommonInput.h"

#include "vykApp/frame/GameSpecificBase.h"
#include "vykApp/system/System.h"
#include "vykInput/common/FirstInputDevices.h"
#include "vykInput/devices/InputDevice.h"
#include "vykInput/devices/InputSystem.h"
#include "vykSys/debug/CommonDebugFlags.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/log/DebugLog.h"

namespace {

// Kept from the first construction for the whole run.
vyk::FirstInputDevices g_devices;

// One own channel read from one channel of a device.
struct Wire {
    bool analog;
    int32_t own;
    int32_t device;
};

constexpr bool A = true;
constexpr bool D = false;

// Later rows for one own channel replace earlier ones.
constexpr Wire kType2Table[] = {
    {A, 4, 0}, {A, 5, 1},
    {D, 24, 153}, {D, 25, 154}, {D, 27, 151}, {D, 26, 152}, {D, 28, 45}, {D, 29, 54}, {D, 30, 45},
    {D, 31, 54}, {D, 32, 96}, {D, 33, 60}, {D, 34, 111}, {D, 35, 99}, {D, 36, 111}, {D, 37, 99},
    {D, 39, 156}, {D, 38, 41}, {D, 16, 112}, {D, 17, 115}, {D, 18, 118}, {D, 19, 49}, {D, 23, 153},
    {D, 22, 154}, {D, 4, 30}, {D, 5, 31}, {D, 6, 32}, {D, 7, 33}, {D, 8, 39}, {D, 9, 29}, {D, 10, 15},
    {D, 11, 42}, {D, 14, 34}, {D, 13, 6}, {D, 15, 88}, {D, 41, 3}, {D, 42, 4}, {D, 43, 5},
};

// The gamepad's stick and directions drive the test behaviours' channels.
constexpr Wire kGamepadTable[] = {
    {A, 4, 0}, {A, 5, 1},
    {D, 24, 2}, {D, 25, 3}, {D, 27, 0}, {D, 26, 1}, {D, 39, 9}, {D, 8, 15},
    {D, 28, 6}, {D, 29, 7}, {D, 32, 10}, {D, 33, 11}, {D, 34, 4}, {D, 35, 5}, {D, 38, 8},
};

constexpr Wire kType1Table[] = {
    {D, 20, 0}, {D, 21, 2},
};

// Entries the table does not name keep what they had, so several tables can be laid over one
// another.
template <size_t N>
void Install(CommonInput& map, const Wire (&table)[N], vyk::ChannelSource* device)
{
    for (const Wire& wire : table) {
        if (wire.analog)
            map.SetAnalog(wire.own, device, wire.device);
        else
            map.SetDigital(wire.own, device, wire.device);
    }
}

} // namespace

CommonInput::CommonInput() : ChannelMap(kDigitalCount, kAnalogCount)
{
    // Without an input system the map is still wired to devices kept earlier; with none kept, its
    // entries stay on the null source.
    if (vyk::InputSystem* system = vyk::InputSystem::Instance())
        system->ForEachDevice(&CommonInput::AttachDevice);
    if (g_devices.type2)
        Install(*this, kType2Table, g_devices.type2);
    // This comes after the type-2 table because the two share own channels and the later one wins:
    // own digital channel 24 first reads channel 153 of the type-2 device, then channel 2 of the
    // gamepad.
    if (g_devices.gamepad) {
        GameSpecificBase* hook = GameSpecificBase::Instance();
        if (!hook || !hook->SetupInputMap(*this, *g_devices.gamepad))
            Install(*this, kGamepadTable, g_devices.gamepad);
    }
    if (g_devices.type1)
        Install(*this, kType1Table, g_devices.type1);
}

CommonInput::~CommonInput() = default;

void CommonInput::AttachDevice(vyk::InputDevice* device)
{
    // A second device of a known type also counts as taken, so only an unknown type is traced.
    if (!g_devices.Take(device))
        DebugTrace("CommonInput : Unknown input device found.\n");
}

void CommonInput::ForgetDevices()
{
    // Maps built earlier keep their entries; only maps built from now on are affected.
    g_devices.Clear();
}

void CommonInput::OnExitGame(int32_t value, uint32_t flag)
{
    if (value == 0)
        return;
    // Clearing calls this again with 0, which does nothing.
    DebugFlags::Clear(kDebugCommon, flag);
    vyk::QuitProcess();
}

void CommonInput::Visit(vyk::Array<vyk::ChannelSource*>& sources) const
{
    // The kept devices are added even if no entry reads them, so this map's level is computed from
    // them too. AppendOnce drops those the base has already listed.
    ChannelMap::Visit(sources);
    for (vyk::ChannelSource* device : {static_cast<vyk::ChannelSource*>(g_devices.type2),
                                       static_cast<vyk::ChannelSource*>(g_devices.type1),
                                       static_cast<vyk::ChannelSource*>(g_devices.gamepad)})
        if (device)
            AppendOnce(sources, device);
}
