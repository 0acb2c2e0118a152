#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/text/String.h"

#include <cstdint>

namespace vyk {

enum class DialogControlKind : uint8_t { Group, Label, Text, Combo, Check, Slider, Button };

// One control of a modal dialog as the window draws it. Groups frame the controls that name them.
struct DialogControl {
    int32_t id = 0;
    DialogControlKind kind = DialogControlKind::Label;
    String text;
    int32_t group = 0; // the id of the group the control sits in, 0 for none
    bool enabled = true;
    bool visible = true;
    // Check: 0 or 1. Combo: the selected line, -1 for none. Slider: its position, minValue to maxValue.
    int32_t value = 0;
    int32_t minValue = 0;
    int32_t maxValue = 0;
    Array<String> items{AllocKind::Misc}; // the lines of a combo
};

// What a modal dialog shows and how it answers the player: the window draws the controls as the form
// holds them and reports each change; the form alone decides what a change does to the other controls
// and when the dialog closes. A form can thus be driven without any window.
class DialogForm {
public:
    static constexpr int32_t kOpen = -1;
    // The ids of the buttons that the keys press: Return the default button, Escape the cancel button.
    // Closing the window presses the cancel button too.
    static constexpr int32_t kDefaultButton = 1;
    static constexpr int32_t kCancelButton = 2;

    virtual ~DialogForm() = default;

    virtual const char* Caption() const = 0;
    virtual int32_t ControlCount() const = 0;
    virtual const DialogControl& ControlAt(int32_t index) const = 0;
    // The player set a check box, a combo line or a slider position.
    virtual void OnChange(int32_t id, int32_t value) = 0;
    virtual void OnPress(int32_t id) = 0;
    // kOpen while the dialog stays; else the answer it closed with.
    virtual int32_t Result() const = 0;
};

} // namespace vyk
