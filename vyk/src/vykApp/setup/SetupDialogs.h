#pragma once

#include "platform/dialog/DialogForm.h"
#include "vykApp/setup/SetupAdapters.h"

#include <cstdint>

class PcSettings;

namespace vyk {

class SetupUi;

// Control ids of the setup dialogs.
enum SetupControlId : int32_t {
    kIdOk = DialogForm::kDefaultButton,
    kIdCancel = DialogForm::kCancelButton,
    kIdWindowed = 1002,
    kIdAdapterList = 1003,
    kIdModeList = 1005,
    kIdTripleBuffer = 1007,
    kIdVSync = 1008,
    kIdFilterList = 1009,
    kIdAdapterLabel = 1011,
    kIdModeLabel = 1012,
    kIdAntialias = 1025,
    kIdGammaSlider = 1026,
    kIdMipMap = 1028,
    kIdShowDevTech = 1033,
    kIdPureDevice = 1034,
    kIdSoftwareVP = 1035,
    kIdReducedTextures = 1036,
    kIdDevTechGroup = 1037,
    kIdNoCPUSupport = 1038,
    kIdNoWBuffer = 1046,
    kIdMotionBlur = 1047,
    kIdDisableModulate2x = 1048,
    kIdDisableHWDXTC = 1049,
    kIdHardwareTransform = 1050,
    kIdUseNPatches = 1051,
    kIdSwapUsingCopy = 1052,
    kIdGammaLabel = 1053,
    kIdDisableVShader = 1054,
    kIdForceRefDevice = 1057,
    kIdLowQualityTextures = 1058,
    kIdGraphicsGroup = 1061,
    kIdReset = 1063,
    kIdDontShowAgain = 7002,
    kIdWarningText = 7003,
    kIdMovieReplay = 7004,
};

// A dialog as a list of controls that the code keeps by id. Controls a dialog does not have are skipped
// by the helpers, so that the standard and the extended dialog share their updates.
class SetupForm : public DialogForm {
public:
    explicit SetupForm(const String& caption) : m_caption(caption) {}

    const char* Caption() const override { return m_caption.CText(); }
    int32_t ControlCount() const override { return m_controls.Count(); }
    const DialogControl& ControlAt(int32_t index) const override { return m_controls[index]; }
    int32_t Result() const override { return m_result; }

    // Null when the dialog has no such control.
    const DialogControl* Control(int32_t id) const;
    bool Ticked(int32_t id) const;
    bool Enabled(int32_t id) const;
    int32_t Value(int32_t id) const;

protected:
    DialogControl& Add(int32_t id, DialogControlKind kind, const char* text, int32_t group = 0);
    DialogControl* Find(int32_t id);
    void SetValue(int32_t id, int32_t value);
    void SetEnabled(int32_t id, bool enabled);
    // Clears a check box and disables it.
    void ClearAndDisable(int32_t id);
    void Close(int32_t result) { m_result = result; }

private:
    String m_caption;
    Array<DialogControl> m_controls{AllocKind::VykApp};
    int32_t m_result = kOpen;
};

// The advice to close other applications, shown at start-up while ProgramsWarnings is set. Either
// button stores the "Don't show me again" box in ProgramsWarnings; Ok answers 1, Cancel 0.
class CloseAppsWarningDialog : public SetupForm {
public:
    // "We recommend you close all other applications before running <the game's name>. Do you want to
    // continue?"
    static String Text();

    explicit CloseAppsWarningDialog(PcSettings& settings);

    void OnChange(int32_t id, int32_t value) override;
    void OnPress(int32_t id) override;

private:
    PcSettings& m_settings;
};

// What the standard and the extended setup dialog share: the adapter list, the mode list of the chosen
// adapter and the option boxes that follow the adapter's capabilities. Both work on the record of the
// PcSettings service, which must exist; the boxes are stored in it only by the dialog's OK.
class SetupDialogBase : public SetupForm {
public:
    SetupDialogBase(const String& caption, const SetupAdapterTable& adapters, SetupUi& ui);

    // The selected mode of the mode list, -1 for none.
    int32_t SelectedMode() const { return Value(kIdModeList); }

    // Refills the mode list for an adapter and selects the stored mode, else the largest one within the
    // stored size, else the smallest; a mode that cannot antialias clears and disables the antialias box.
    void FillModeList(int32_t adapter);
    // The mode list for RenderDeviceID and the option boxes from the settings and the adapter's
    // capabilities.
    void UpdateSetupControls();

    // A change of an enabled control. The adapter list takes only adapters of the table (they become
    // RenderDeviceID at once), the mode list only its items, a check box any value as ticked or not;
    // the dialog's own controls go to ChangeOwnControl first.
    void OnChange(int32_t id, int32_t value) final;

protected:
    // A change of a control only this dialog has; false for the controls the base handles.
    virtual bool ChangeOwnControl(int32_t id, int32_t value) = 0;
    // After an adapter was chosen in the list, before the mode list is filled for it.
    virtual void AdapterChosen(int32_t) {}
    // After the adapter or the mode changed: the boxes the mode decides on.
    virtual void ApplyModeRules() = 0;

    // The adapter list with RenderDeviceID selected; an adapter index that is gone becomes the first
    // capable adapter.
    void FillAdapterList();
    bool SelectedModeCanAntialias() const;
    const SetupAdapter* ChosenAdapter() const;
    // Stores the selected mode's fields in the settings; nothing without a selection.
    void StoreSelectedMode();

    PcSettings& m_settings;
    const SetupAdapterTable& m_adapters;
    SetupUi& m_ui;
};

// The player's setup dialog: adapter, display mode and a few graphics options, with Reset to the
// defaults. Antialiasing and the full-screen effects exclude each other.
class StandardSetupDialog : public SetupDialogBase {
public:
    static constexpr const char* kResetQuestion =
        "This option will restore all the graphic options to default as well as all your controller "
        "settings\nAre you sure you want to do this?";

    StandardSetupDialog(const SetupAdapterTable& adapters, SetupUi& ui);

    void OnPress(int32_t id) override;

private:
    // Antialiasing and the full-screen effects clear and disable each other.
    bool ChangeOwnControl(int32_t id, int32_t value) override;
    // Antialiasing only on a mode that can, and never with the full-screen effects.
    void ApplyModeRules() override;
    void Reset();
    void Confirm();
};

// The developers' setup dialog: every device option, the developer ones in a group shown on demand.
// It checks nothing against the stored identifier: what is chosen here is taken as it is.
class ExtendedSetupDialog : public SetupDialogBase {
public:
    static constexpr int32_t kGammaMax = 20;

    ExtendedSetupDialog(const SetupAdapterTable& adapters, SetupUi& ui);

    void OnPress(int32_t id) override;

    // Whether the developer group is shown (the dialog is at its full height).
    bool ShowsDevTech() const;

private:
    // The full-screen-only controls are off while "Run windowed" is ticked.
    void UpdateWindowedControls();
    void ShowDevTechGroup(bool shown);
    // The developer group, "Run windowed", the filter list and the gamma slider.
    bool ChangeOwnControl(int32_t id, int32_t value) override;
    // The chosen adapter's identifier is stored at once.
    void AdapterChosen(int32_t adapter) override;
    // Antialiasing only on a mode that can.
    void ApplyModeRules() override;
    void Confirm();
};

} // namespace vyk
