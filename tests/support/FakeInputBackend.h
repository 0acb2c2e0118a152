/*
 * Scripted key and pad changes go two ways: into maps of held state, which ReadKeys and ReadPad
 * copy out, and into a queue for each pair of kind and handle, which ReadItems drains oldest
 * first. Reads fail until OpenDevice has put the device in the open set, and the opening that does
 * so empties its queue. The mouse has no scripting method: a test writes its reading straight into
 * the public field. One counter stamps the queued changes and also serves as the time, so results
 * do not depend on the real clock.
 */
#pragma once

// An input backend whose devices, buffered changes and states a test scripts by hand, in place of the
// machine's keyboard, mouse and controllers.

#include "platform/input/InputBackend.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <utility>
#include <vector>

class FakeInputBackend : public vyk::InputBackend {
public:
    // Pad handles start here; the keyboard and the mouse have handle 0.
    static constexpr int32_t kFirstPad = 100;

    FakeInputBackend() { AddKeyboardAndMouse(); }

    // Puts the two devices back for a test that has emptied the list; it does not check for ones
    // already there, so a second call lists them twice.
    void AddKeyboardAndMouse()
    {
        devices.push_back(Device(vyk::kKeyboardDevice, 0, kKeyCount, 0, 'k'));
        devices.push_back(Device(vyk::kMouseDevice, 0, kMouseButtonCount, kMouseAxisCount, 'm'));
    }
    // A pad of the model (its product id's first byte); answers its handle.
    int32_t AddPad(uint8_t model = 'p', int32_t buttons = 16, int32_t axes = 6)
    {
        // The handle is built from the length of the list: with the keyboard and the mouse in it,
        // the first pad gets 100 + 2 = 102.
        const int32_t handle = kFirstPad + static_cast<int32_t>(devices.size());
        devices.push_back(Device(vyk::kPadDevice, handle, buttons, axes, model));
        return handle;
    }
    // Unplugs a pad: erasing it from the open set makes later reads of it fail, and the flag lets
    // the next TakeDevicesChanged report the change.
    void RemovePad(int32_t handle)
    {
        std::erase_if(devices, [&](const vyk::AttachedDevice& d) { return d.kind == vyk::kPadDevice && d.handle == handle; });
        open.erase({vyk::kPadDevice, handle});
        devicesChanged = true;
    }

    // Buffered changes, as the device made them.
    void Key(int32_t code, bool down)
    {
        // The held state is kept even while the keyboard is closed, so a key pressed before
        // opening shows in ReadKeys afterwards, though no item is queued for it and the clock
        // stands still.
        keys[code] = down;
        if (IsOpen(vyk::kKeyboardDevice, 0))
            items[{vyk::kKeyboardDevice, 0}].push_back({vyk::RawInputItem::kKey, code, down, ++clock});
    }
    void PadButton(int32_t handle, int32_t button, bool down)
    {
        // Unlike a key, a pad change is queued whether or not the pad is open; what was queued
        // before the opening is dropped by OpenDevice.
        padButtons[handle][button] = down;
        items[{vyk::kPadDevice, handle}].push_back({vyk::RawInputItem::kButton, button, down, ++clock});
    }
    void PadAxis(int32_t handle, int32_t axis, int32_t value)
    {
        padAxes[handle][axis] = value;
        items[{vyk::kPadDevice, handle}].push_back({vyk::RawInputItem::kAxis, axis, value, ++clock});
    }

    bool Open() override { return opens; }
    void Close() override { open.clear(); }
    int32_t ListDevices(vyk::AttachedDevice* out, int32_t capacity) override
    {
        const int32_t n = std::min(capacity, static_cast<int32_t>(devices.size()));
        std::copy_n(devices.begin(), n, out);
        return n;
    }
    // Answers true once for each time the flag is set, as reading it clears it.
    bool TakeDevicesChanged() override { return std::exchange(devicesChanged, false); }
    bool OpenDevice(int32_t kind, int32_t handle) override
    {
        const bool listed = std::any_of(devices.begin(), devices.end(),
                                        [&](const vyk::AttachedDevice& d) { return d.kind == kind && d.handle == handle; });
        if (!listed || refused.count({kind, handle}))
            return false;
        // Only the step from closed to open clears the queue; opening a device that is already
        // open keeps its waiting items, yet still counts in opened.
        if (open.insert({kind, handle}).second)
            items[{kind, handle}].clear();
        ++opened;
        return true;
    }
    void CloseDevice(int32_t kind, int32_t handle) override { open.erase({kind, handle}); }
    bool HasFocus() const override { return focus; }
    int32_t ReadItems(int32_t kind, int32_t handle, vyk::RawInputItem* out, int32_t capacity) override
    {
        if (!IsOpen(kind, handle))
            return -1;
        // Takes at most capacity items and leaves the rest: with five queued and room for three,
        // calls answer 3, then 2, then 0. An empty queue is thus told apart from a closed device,
        // which answers -1.
        std::deque<vyk::RawInputItem>& queue = items[{kind, handle}];
        int32_t n = 0;
        for (; n < capacity && !queue.empty(); ++n) {
            out[n] = queue.front();
            queue.pop_front();
        }
        return n;
    }
    void DropItems(int32_t kind, int32_t handle) override { items[{kind, handle}].clear(); }
    bool ReadKeys(uint8_t* down) override
    {
        if (!IsOpen(vyk::kKeyboardDevice, 0))
            return false;
        // The count check comes first so that asking for a key never set does not add it to the
        // map.
        for (int32_t k = 0; k < kKeyCount; ++k)
            down[k] = keys.count(k) && keys[k];
        return true;
    }
    bool ReadMouse(vyk::MouseReading* reading) override
    {
        if (!IsOpen(vyk::kMouseDevice, 0))
            return false;
        *reading = mouse;
        // Movement and wheel are used up by the read, so a second read without new input shows
        // none; the other fields of the reading stay as they were.
        mouse.dx = mouse.dy = mouse.wheel = 0;
        return true;
    }
    bool ReadPad(int32_t handle, int32_t* axes, uint8_t* buttons) override
    {
        if (!IsOpen(vyk::kPadDevice, handle))
            return false;
        // Fills both arrays to their full maximum, whatever counts the pad was added with, so the
        // caller must provide that much room; what was never set reads 0.
        for (int32_t i = 0; i < kMaxPadAxes; ++i)
            axes[i] = padAxes[handle][i];
        for (int32_t i = 0; i < kMaxPadButtons; ++i)
            buttons[i] = padButtons[handle][i];
        return true;
    }
    uint32_t Milliseconds() const override { return clock; }

    bool IsOpen(int32_t kind, int32_t handle) const { return open.count({kind, handle}) != 0; }

    std::vector<vyk::AttachedDevice> devices;
    bool opens = true;
    bool focus = true;
    bool devicesChanged = false;
    std::set<std::pair<int32_t, int32_t>> refused; // devices that cannot be opened
    std::set<std::pair<int32_t, int32_t>> open;
    std::map<std::pair<int32_t, int32_t>, std::deque<vyk::RawInputItem>> items;
    std::map<int32_t, bool> keys;
    std::map<int32_t, std::map<int32_t, int32_t>> padAxes;
    std::map<int32_t, std::map<int32_t, uint8_t>> padButtons;
    vyk::MouseReading mouse = {};
    uint32_t clock = 0;
    int opened = 0;

private:
    static vyk::AttachedDevice Device(int32_t kind, int32_t handle, int32_t buttons, int32_t axes, uint8_t model)
    {
        vyk::AttachedDevice device = {};
        device.kind = kind;
        device.handle = handle;
        device.buttonCount = buttons;
        device.axisCount = axes;
        snprintf(device.name, sizeof(device.name), "fake %c", model);
        device.productId[0] = model;
        return device;
    }
};
