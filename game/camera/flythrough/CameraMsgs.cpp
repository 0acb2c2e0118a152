#include "game/camera/flythrough/CameraMsgs.h"

const vyk::String& SetCameraInputMsg::ClassName()
{
    static const vyk::String name = vyk::String::FromText("set_camera_input_msg");
    return name;
}

const vyk::String& SetCameraPosMsg::ClassName()
{
    static const vyk::String name = vyk::String::FromText("set_camera_pos");
    return name;
}

const vyk::String& HideCameraMsg::ClassName()
{
    static const vyk::String name = vyk::String::FromText("hide_camera_msg");
    return name;
}
