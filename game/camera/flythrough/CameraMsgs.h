#pragma once

#include "vykScene/message/Msg.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/text/String.h"

namespace vyk {
class ChannelSource;
}

// The plain messages of the camera creatures. They have no id: receivers match their names.

// Hands a free-fly camera the input source that steers it (null: it stands still).
class SetCameraInputMsg : public vyk::Msg {
public:
    static const vyk::String& ClassName();
    explicit SetCameraInputMsg(vyk::ChannelSource* input) : input(input) {}
    vyk::String Name() const override { return ClassName(); }

    vyk::ChannelSource* input;
};

// Places a free-fly camera: its position and its rotation (roll, pitch, heading).
class SetCameraPosMsg : public vyk::Msg {
public:
    static const vyk::String& ClassName();
    SetCameraPosMsg(const vyk::Vec3& position, const vyk::Vec3& rotation) : position(position), rotation(rotation) {}
    vyk::String Name() const override { return ClassName(); }

    vyk::Vec3 position;
    vyk::Vec3 rotation;
};

// Hides a camera creature, or shows it again.
class HideCameraMsg : public vyk::Msg {
public:
    static const vyk::String& ClassName();
    explicit HideCameraMsg(bool hidden) : hidden(hidden) {}
    vyk::String Name() const override { return ClassName(); }

    uint8_t hidden;
};

// Tells the charm shot's listener that the camera has reached the close view, and again that the shot is
// over. It carries nothing and has no name: a listener knows it by its type.
class ReadyCharmCameraListenerMsg : public vyk::Msg {
public:
    vyk::String Name() const override { return vyk::String(); }
};
