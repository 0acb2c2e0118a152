/*
 * Builds the warning dialog and the two setup dialogs as lists of controls, and moves values
 * between those controls and the PC settings. A player's change arrives in OnChange, which first
 * offers it to the derived dialog and then handles the adapter list, the mode list and plain check
 * boxes; button presses arrive in OnPress. Choosing an adapter writes it to the settings at once,
 * refills the mode list and refreshes the other controls from the settings and the adapter's
 * capabilities. A changed tick or mode stays in its control until OK runs Confirm.
 */
#include "vykApp/setup/SetupDialogs.h"

#include "vykApp/setup/DeviceCheck.h"
#include "vykApp/setup/SetupStep.h"
#include "vykApp/system/PcSettings.h"
#include "vykApp/system/System.h"

#include <cstring>

namespace vyk {

namespace {

String SetupCaption()
{
    return GameName() + " Setup Dialog";
}

// A check box that shows one setting.
struct SettingBox {
    int32_t id;
    const char* text;
    // A pointer to member, so that one loop can read or write a different setting for each row.
    int32_t PcSettings::*setting;
    int32_t group;
};

// The constructor adds the boxes in this order, and Confirm writes every row back to its setting,
// the hidden full-screen effects box included.
const SettingBox kStandardBoxes[] = {
    {kIdTripleBuffer, "Triple buffering", &PcSettings::TripleBuffer, kIdGraphicsGroup},
    {kIdVSync, "Sync to refresh", &PcSettings::VSync, kIdGraphicsGroup},
    {kIdLowQualityTextures, "Low quality textures", &PcSettings::ReducedTextures, kIdGraphicsGroup},
    {kIdAntialias, "Antialiasing (FSAA)", &PcSettings::Antialias, kIdGraphicsGroup},
    {kIdMotionBlur, "Fullscreen effects", &PcSettings::MotionBlur, kIdGraphicsGroup},
    {kIdMovieReplay, "Switch resolution for movies", &PcSettings::ForceDDrawMovieReplay, kIdGraphicsGroup},
};

// Before the gamma slider.
const SettingBox kExtendedBoxes[] = {
    {kIdTripleBuffer, "Triple buffering", &PcSettings::TripleBuffer, 0},
    {kIdVSync, "Sync to refresh", &PcSettings::VSync, 0},
};

// After the filter list; then the developer group.
const SettingBox kExtendedOptionBoxes[] = {
    {kIdMipMap, "Mipmaps", &PcSettings::MipMap, 0},
    {kIdAntialias, "Antialiasing (FSAA)", &PcSettings::Antialias, 0},
    {kIdReducedTextures, "Reduced textures", &PcSettings::ReducedTextures, 0},
    {kIdUseNPatches, "Use N-Patches", &PcSettings::UseNPatches, 0},
    {kIdShowDevTech, "Show devtech options", &PcSettings::ShowDevTech, 0},
    {kIdPureDevice, "Use Pure Device", &PcSettings::PureDevice, kIdDevTechGroup},
    {kIdSoftwareVP, "Force Software VP", &PcSettings::SoftwareVP, kIdDevTechGroup},
    {kIdNoCPUSupport, "Disable ISSE/3DNow", &PcSettings::NoCPUSupport, kIdDevTechGroup},
    {kIdDisableVShader, "Disable Vertexshaders", &PcSettings::DisableVShader, kIdDevTechGroup},
    {kIdNoWBuffer, "Never use W-Buffer", &PcSettings::NoWBuffer, kIdDevTechGroup},
    {kIdMotionBlur, "Enable Motionblur", &PcSettings::MotionBlur, kIdDevTechGroup},
    {kIdDisableModulate2x, "Disable Modulate2X", &PcSettings::DisableModulate2x, kIdDevTechGroup},
    {kIdMovieReplay, "DirectDraw Movies", &PcSettings::ForceDDrawMovieReplay, kIdDevTechGroup},
    {kIdDisableHWDXTC, "Disable HW DXTC", &PcSettings::DisableHWDXTC, kIdDevTechGroup},
    {kIdHardwareTransform, "Use HW T&L", &PcSettings::HardwareTransform, kIdDevTechGroup},
    {kIdSwapUsingCopy, "Swap using copy", &PcSettings::SwapUsingCopy, kIdDevTechGroup},
    {kIdForceRefDevice, "Force RefDevice", &PcSettings::ForceRefDevice, kIdDevTechGroup},
};

// The position in this list is the value kept in PcSettings::Filter, so reordering the names would
// change what stored settings mean.
const char* const kFilterNames[] = {"None", "Bilinear", "Trilinear", "Anisotropic"};

} // namespace

// SetupForm

const DialogControl* SetupForm::Control(int32_t id) const
{
    for (const DialogControl& control : m_controls)
        if (control.id == id)
            return &control;
    // Null is an ordinary answer: the shared base code names controls that only one of the two
    // setup dialogs has.
    return nullptr;
}

DialogControl* SetupForm::Find(int32_t id)
{
    // The cast only gives back the write access that this non-const form has to its own controls.
    return const_cast<DialogControl*>(Control(id));
}

bool SetupForm::Ticked(int32_t id) const
{
    // Value answers -1 for a control the dialog lacks, so a missing box counts as unticked.
    return Value(id) > 0;
}

bool SetupForm::Enabled(int32_t id) const
{
    const DialogControl* control = Control(id);
    return control && control->enabled;
}

int32_t SetupForm::Value(int32_t id) const
{
    const DialogControl* control = Control(id);
    return control ? control->value : -1;
}

DialogControl& SetupForm::Add(int32_t id, DialogControlKind kind, const char* text, int32_t group)
{
    DialogControl control;
    control.id = id;
    control.kind = kind;
    control.text = String::FromText(text);
    control.group = group;
    m_controls.Add(control);
    // Refers to the stored element and not the local copy, so callers can go on to set its value,
    // range or items.
    return m_controls[m_controls.Count() - 1];
}

// Writes the value as given, without a range check and without going through OnChange, so no
// dependent rule runs. An id the dialog lacks is ignored.
void SetupForm::SetValue(int32_t id, int32_t value)
{
    if (DialogControl* control = Find(id))
        control->value = value;
}

void SetupForm::SetEnabled(int32_t id, bool enabled)
{
    if (DialogControl* control = Find(id))
        control->enabled = enabled;
}

// Clearing matters as much as disabling: Confirm stores a box's tick whether or not the box is
// enabled, so a tick left behind would still reach the settings.
void SetupForm::ClearAndDisable(int32_t id)
{
    SetValue(id, 0);
    SetEnabled(id, false);
}

// CloseAppsWarningDialog

String CloseAppsWarningDialog::Text()
{
    return String::FromText("We recommend you close all other applications before running ") + GameName() +
           ". Do you want to continue?";
}

CloseAppsWarningDialog::CloseAppsWarningDialog(PcSettings& settings)
    : SetupForm(SetupText::GameCaption()), m_settings(settings)
{
    Add(kIdWarningText, DialogControlKind::Text, Text().CText());
    // The box shows the setting inverted: ProgramsWarnings 0 gives a tick.
    Add(kIdDontShowAgain, DialogControlKind::Check, "Don't show me again").value = settings.ProgramsWarnings == 0;
    Add(kIdOk, DialogControlKind::Button, "Ok");
    Add(kIdCancel, DialogControlKind::Button, "Cancel");
}

void CloseAppsWarningDialog::OnChange(int32_t id, int32_t value)
{
    if (id == kIdDontShowAgain)
        SetValue(id, value != 0);
}

void CloseAppsWarningDialog::OnPress(int32_t id)
{
    if (id != kIdOk && id != kIdCancel)
        return;
    // Stored for Cancel as well as Ok, so the player's choice about seeing the warning again holds
    // either way. Only the record changes here; the code that ran the dialog saves it.
    m_settings.ProgramsWarnings = Ticked(kIdDontShowAgain) ? 0 : 1;
    Close(id == kIdOk ? 1 : 0);
}

// SetupDialogBase

SetupDialogBase::SetupDialogBase(const String& caption, const SetupAdapterTable& adapters, SetupUi& ui)
    : SetupForm(caption), m_settings(*PcSettings::Instance()), m_adapters(adapters), m_ui(ui)
{
}

// Null while the list selects no adapter, for example at -1 when none is capable, so callers test
// the result before reading a capability.
const SetupAdapter* SetupDialogBase::ChosenAdapter() const
{
    const int32_t adapter = Value(kIdAdapterList);
    return m_adapters.HasAdapter(adapter) ? &m_adapters.Adapter(adapter) : nullptr;
}

void SetupDialogBase::OnChange(int32_t id, int32_t value)
{
    // Changes to missing or disabled controls are dropped before the derived dialog sees them.
    // ChangeOwnControl answers true when it has dealt with the change, which ends the handling
    // here.
    const DialogControl* control = Find(id);
    if (!control || !control->enabled || ChangeOwnControl(id, value))
        return;
    switch (id) {
    case kIdAdapterList:
        if (!m_adapters.HasAdapter(value))
            return;
        SetValue(id, value);
        // Must come before the refresh, because UpdateSetupControls takes the adapter from the
        // settings and not from the list.
        m_settings.RenderDeviceID = value;
        AdapterChosen(value);
        UpdateSetupControls();
        // Must follow the refresh, which has just copied the antialiasing tick from the settings;
        // the rules clear it again when the newly selected mode cannot have it.
        ApplyModeRules();
        return;
    case kIdModeList:
        // Modes of all adapters share one list, so an index past this adapter's run would name
        // another adapter's mode: with 3 modes, value 3 would be the next adapter's first.
        if (value < 0 || value >= control->items.Count())
            return;
        SetValue(id, value);
        ApplyModeRules();
        return;
    default:
        if (control->kind == DialogControlKind::Check)
            SetValue(id, value != 0);
    }
}

bool SetupDialogBase::SelectedModeCanAntialias() const
{
    const int32_t mode = SelectedMode();
    // The mode index is looked up under the adapter in the list, while FillModeList fills from the
    // adapter in the settings, so the two must agree before the mode list is filled.
    return mode >= 0 && m_adapters.Mode(Value(kIdAdapterList), mode).CanAntialias != 0;
}

void SetupDialogBase::FillAdapterList()
{
    DialogControl* list = Find(kIdAdapterList);
    list->items.Clear();
    // Incapable adapters get a row too, which keeps the row number equal to the adapter's index in
    // the table.
    for (int32_t a = 0; a < m_adapters.AdapterCount(); ++a)
        list->items.Add(String::FromText(m_adapters.Adapter(a).Description));
    // An index that is not in the table gives way to the first capable adapter. When none is
    // capable this stores -1, and the list is left without a selection.
    if (!m_adapters.HasAdapter(m_settings.RenderDeviceID))
        m_settings.RenderDeviceID = FirstCapableAdapter(m_adapters);
    list->value = m_settings.RenderDeviceID;
}

void SetupDialogBase::FillModeList(int32_t adapter)
{
    DialogControl* list = Find(kIdModeList);
    list->items.Clear();
    list->value = -1;
    if (m_adapters.HasAdapter(adapter)) {
        const int32_t count = m_adapters.Adapter(adapter).ModeCount;
        for (int32_t m = 0; m < count; ++m)
            list->items.Add(SetupModes::Line(m_adapters.Mode(adapter, m)));
        // An exact match with the stored mode wins and skips the loop below. Otherwise the loop
        // keeps the last mode that fits the stored size and is no smaller than the one kept
        // before. With 1024x768 stored and 640x480, 800x600 and 1280x1024 offered, it passes
        // through rows 0 and 1 and ends on row 1, 800x600.
        int32_t selected = SetupModes::FindStored(m_settings, m_adapters, adapter);
        int32_t width = 0;
        int32_t height = 0;
        for (int32_t m = 0; m < count && selected < 0; ++m) {
            const SetupMode& mode = m_adapters.Mode(adapter, m);
            if (mode.Width >= width && mode.Height >= height && mode.Width <= m_settings.ScreenWidth &&
                mode.Height <= m_settings.ScreenHeight) {
                width = mode.Width;
                height = mode.Height;
                list->value = m;
            }
        }
        // A list without a selection would let OK keep a size the adapter does not offer.
        if (selected < 0 && list->value < 0)
            selected = SetupModes::Smallest(m_adapters, adapter);
        // Still negative when the loop picked a row itself; that row must not be overwritten.
        if (selected >= 0)
            list->value = selected;
    }
    // This also covers an adapter without modes, where nothing is selected.
    if (!SelectedModeCanAntialias())
        ClearAndDisable(kIdAntialias);
}

void SetupDialogBase::UpdateSetupControls()
{
    // Serves both setup dialogs: the setters ignore ids a dialog does not have, so each line below
    // affects only the dialog that has the control.
    FillModeList(m_settings.RenderDeviceID);
    const SetupAdapter* adapter =
        m_adapters.HasAdapter(m_settings.RenderDeviceID) ? &m_adapters.Adapter(m_settings.RenderDeviceID) : nullptr;
    // Stands in when no adapter is chosen: its defaults turn every capability off, and leave
    // NoWindowed and NeedsReducedTextures false, so neither restriction is applied.
    const SetupAdapter none;
    const SetupAdapter& caps = adapter ? *adapter : none;
    if (caps.NoWindowed) {
        m_settings.Windowed = 0;
        SetValue(kIdWindowed, 0);
    }
    if (caps.HasMipmaps) {
        SetValue(kIdMipMap, m_settings.MipMap != 0);
        SetEnabled(kIdMipMap, true);
    } else {
        ClearAndDisable(kIdMipMap);
    }
    if (caps.NeedsReducedTextures) {
        // Ticked and locked, so that OK in the extended dialog stores 1 whatever the setting was
        // before.
        SetValue(kIdReducedTextures, 1);
        SetEnabled(kIdReducedTextures, false);
    } else {
        SetValue(kIdReducedTextures, m_settings.ReducedTextures != 0);
        SetEnabled(kIdReducedTextures, true);
    }
    if (caps.HasNPatches)
        SetEnabled(kIdUseNPatches, true);
    else
        ClearAndDisable(kIdUseNPatches);
    SetEnabled(kIdMotionBlur, caps.HasFullScreenEffects);
    // With the windowed box ticked the gamma controls are left alone, since UpdateWindowedControls
    // has them disabled. The standard dialog has no such box, which counts as unticked.
    if (!Ticked(kIdWindowed)) {
        SetEnabled(kIdGammaSlider, caps.HasGamma);
        SetEnabled(kIdGammaLabel, caps.HasGamma);
        SetValue(kIdGammaSlider, caps.HasGamma ? m_settings.GammaLevel : 0);
    }
    SetValue(kIdTripleBuffer, m_settings.TripleBuffer != 0);
    SetValue(kIdVSync, m_settings.VSync != 0);
    SetValue(kIdAntialias, m_settings.Antialias != 0);
    // The standard dialog's box for the same setting that the extended dialog shows under
    // kIdReducedTextures.
    SetValue(kIdLowQualityTextures, m_settings.ReducedTextures != 0);
    SetValue(kIdMotionBlur, m_settings.MotionBlur != 0);
    SetValue(kIdMovieReplay, m_settings.ForceDDrawMovieReplay != 0);
}

void SetupDialogBase::StoreSelectedMode()
{
    const int32_t mode = SelectedMode();
    // Without a selected mode, as for an adapter that lists none, the stored size and format stay
    // as they are.
    if (mode >= 0)
        SetupModes::Store(m_settings, m_adapters, Value(kIdAdapterList), mode);
}

// StandardSetupDialog

StandardSetupDialog::StandardSetupDialog(const SetupAdapterTable& adapters, SetupUi& ui)
    : SetupDialogBase(SetupCaption(), adapters, ui)
{
    Add(kIdGraphicsGroup, DialogControlKind::Group, "Graphics options");
    Add(kIdAdapterLabel, DialogControlKind::Label, "Select Rendering Device", kIdGraphicsGroup);
    Add(kIdAdapterList, DialogControlKind::Combo, "", kIdGraphicsGroup);
    Add(kIdModeLabel, DialogControlKind::Label, "Select Resolution and colordepth", kIdGraphicsGroup);
    Add(kIdModeList, DialogControlKind::Combo, "", kIdGraphicsGroup);
    for (const SettingBox& box : kStandardBoxes)
        Add(box.id, DialogControlKind::Check, box.text, box.group);
    // The full-screen effects are not offered to the player here; the box only takes part in the rule.
    Find(kIdMotionBlur)->visible = false;
    Add(kIdOk, DialogControlKind::Button, "Ok");
    Add(kIdReset, DialogControlKind::Button, "Reset");
    Add(kIdCancel, DialogControlKind::Button, "Cancel");
    // FillAdapterList settles RenderDeviceID, from which the refresh then fills the mode list.
    // Both use the result of Find on their list without a null test, so the lists must have been
    // added by now.
    FillAdapterList();
    UpdateSetupControls();
    ApplyModeRules();
}

void StandardSetupDialog::ApplyModeRules()
{
    // Antialiasing needs a mode that supports it and excludes the full-screen effects. When either
    // condition fails its box is cleared and locked, and the effects box is opened if the adapter
    // has them.
    if (SelectedModeCanAntialias() && !Ticked(kIdMotionBlur)) {
        SetEnabled(kIdAntialias, true);
        return;
    }
    ClearAndDisable(kIdAntialias);
    const SetupAdapter* adapter = ChosenAdapter();
    SetEnabled(kIdMotionBlur, adapter && adapter->HasFullScreenEffects);
}

bool StandardSetupDialog::ChangeOwnControl(int32_t id, int32_t value)
{
    switch (id) {
    case kIdAntialias:
        SetValue(id, value != 0);
        if (value) {
            // Ticking one of the pair clears and locks the other; unticking unlocks it but does
            // not bring its tick back.
            ClearAndDisable(kIdMotionBlur);
        } else {
            const SetupAdapter* adapter = ChosenAdapter();
            SetEnabled(kIdMotionBlur, adapter && adapter->HasFullScreenEffects);
        }
        return true;
    // The same exclusion from the other side, except that the selected mode, not the adapter,
    // decides whether antialiasing becomes available again.
    case kIdMotionBlur:
        SetValue(id, value != 0);
        if (value)
            ClearAndDisable(kIdAntialias);
        else
            SetEnabled(kIdAntialias, SelectedModeCanAntialias());
        return true;
    default:
        // False passes the change on to the base class, which handles the lists and the remaining
        // check boxes.
        return false;
    }
}

void StandardSetupDialog::OnPress(int32_t id)
{
    if (id == kIdOk)
        Confirm();
    else if (id == kIdReset)
        Reset();
    else if (id == kIdCancel)
        Close(0);
}

void StandardSetupDialog::Reset()
{
    if (!m_ui.AskYesNo(SetupText::GameCaption().CText(), kResetQuestion))
        return;
    // From here on the reset takes effect at once and does not wait for OK; a later Cancel only
    // closes the dialog and does not undo it.
    DeleteInputSettingsFile();
    m_settings.SetDefaults();
    // Cleared so that the device check below does not bring up the warning about other
    // applications. The following Save keeps it off for later starts too.
    m_settings.ProgramsWarnings = 0;
    // With the warning off, EndProgram can only mean that no adapter is capable, and the check has
    // already shown that error. Its other answers need no handling, as the refresh below shows
    // whatever was chosen.
    if (CheckGraphicsDevice(m_adapters, m_ui) == DeviceCheckAnswer::EndProgram) {
        Close(0);
        return;
    }
    m_settings.Save();
    // Set before the refresh, which looks up the selected mode under the adapter in this list.
    SetValue(kIdAdapterList, m_settings.RenderDeviceID);
    UpdateSetupControls();
    ApplyModeRules();
}

void StandardSetupDialog::Confirm()
{
    // Copies the controls into the settings record and closes with 1, where Cancel closes with 0.
    // Save is not called here.
    const int32_t adapter = Value(kIdAdapterList);
    if (m_adapters.HasAdapter(adapter)) {
        m_settings.RenderDeviceID = adapter;
        // The identifier goes with the index because the start-up check compares it with the
        // adapter now at that index, and chooses afresh when they differ.
        std::memcpy(m_settings.GraphicsDevice, m_adapters.Adapter(adapter).Identifier, sizeof m_settings.GraphicsDevice);
    }
    StoreSelectedMode();
    for (const SettingBox& box : kStandardBoxes)
        m_settings.*box.setting = Ticked(box.id) ? 1 : 0;
    Close(1);
}

// ExtendedSetupDialog

ExtendedSetupDialog::ExtendedSetupDialog(const SetupAdapterTable& adapters, SetupUi& ui)
    : SetupDialogBase(SetupCaption(), adapters, ui)
{
    Add(kIdWindowed, DialogControlKind::Check, "Run windowed");
    Add(kIdAdapterLabel, DialogControlKind::Label, "Select Rendering Device");
    Add(kIdAdapterList, DialogControlKind::Combo, "");
    Add(kIdModeLabel, DialogControlKind::Label, "Select Resolution and colordepth");
    Add(kIdModeList, DialogControlKind::Combo, "");
    for (const SettingBox& box : kExtendedBoxes)
        Add(box.id, DialogControlKind::Check, box.text, box.group);
    Add(kIdGammaLabel, DialogControlKind::Label, "Gamma  Correction");
    DialogControl& slider = Add(kIdGammaSlider, DialogControlKind::Slider, "");
    slider.minValue = 0;
    slider.maxValue = kGammaMax;
    // Nothing here looks this label up, so it does without an id of its own.
    Add(0, DialogControlKind::Label, "Filtering mode");
    DialogControl& filters = Add(kIdFilterList, DialogControlKind::Combo, "");
    for (const char* name : kFilterNames)
        filters.items.Add(String::FromText(name));
    for (const SettingBox& box : kExtendedOptionBoxes) {
        // The first row that belongs to the developer group, kIdPureDevice, adds the group control
        // just ahead of its boxes; later rows find it present.
        if (box.group == kIdDevTechGroup && !Find(kIdDevTechGroup))
            Add(kIdDevTechGroup, DialogControlKind::Group, "DevTech stuff");
        Add(box.id, DialogControlKind::Check, box.text, box.group);
    }
    Add(kIdOk, DialogControlKind::Button, "OK");
    Add(kIdCancel, DialogControlKind::Button, "Cancel");

    FillAdapterList();
    SetValue(kIdFilterList, m_settings.Filter);
    SetValue(kIdWindowed, m_settings.Windowed != 0);
    for (const SettingBox& box : kExtendedBoxes)
        SetValue(box.id, m_settings.*box.setting != 0);
    for (const SettingBox& box : kExtendedOptionBoxes)
        SetValue(box.id, m_settings.*box.setting != 0);
    // Runs after all ticks are loaded from the settings, so that it can correct those the adapter
    // rules out, such as N-patches on an adapter without them.
    UpdateSetupControls();
    // The refresh shows 0 for an adapter without gamma. Putting the stored level back keeps an
    // untouched slider from overwriting it with 0 on OK.
    SetValue(kIdGammaSlider, m_settings.GammaLevel);
    // The dialog is always opened for full-screen play.
    SetEnabled(kIdWindowed, false);
    // Depends on the windowed tick, so it follows the refresh, which clears that tick for an
    // adapter that cannot run in a window.
    UpdateWindowedControls();
    ShowDevTechGroup(m_settings.ShowDevTech != 0);
}

bool ExtendedSetupDialog::ShowsDevTech() const
{
    const DialogControl* group = Control(kIdDevTechGroup);
    return group && group->visible;
}

void ExtendedSetupDialog::ShowDevTechGroup(bool shown)
{
    for (int32_t i = 0; i < ControlCount(); ++i) {
        const DialogControl& control = ControlAt(i);
        // Only visibility changes: hidden boxes keep their ticks, and Confirm stores them all the
        // same.
        if (control.id == kIdDevTechGroup || control.group == kIdDevTechGroup)
            Find(control.id)->visible = shown;
    }
}

void ExtendedSetupDialog::UpdateWindowedControls()
{
    const bool windowed = Ticked(kIdWindowed);
    const SetupAdapter* adapter = ChosenAdapter();
    // Gamma needs both full-screen play and an adapter that supports it; having no chosen adapter
    // counts as no support.
    const bool gamma = !windowed && adapter && adapter->HasGamma;
    SetEnabled(kIdGammaSlider, gamma);
    SetEnabled(kIdGammaLabel, gamma);
    // These are only locked while windowed. Their values stay, so unticking the box offers the
    // earlier choices again.
    for (int32_t id : {kIdTripleBuffer, kIdVSync, kIdModeList})
        SetEnabled(id, !windowed);
}

void ExtendedSetupDialog::ApplyModeRules()
{
    // Unlike the standard dialog, this one does not tie antialiasing to the motion blur box. If
    // both are stored, the start-up check for full-screen play clears MotionBlur.
    if (SelectedModeCanAntialias())
        SetEnabled(kIdAntialias, true);
    else
        ClearAndDisable(kIdAntialias);
}

bool ExtendedSetupDialog::ChangeOwnControl(int32_t id, int32_t value)
{
    const DialogControl* control = Find(id);
    switch (id) {
    case kIdShowDevTech:
        SetValue(id, value != 0);
        ShowDevTechGroup(value != 0);
        return true;
    case kIdWindowed: {
        const SetupAdapter* adapter = ChosenAdapter();
        // A tick is taken only when the chosen adapter can run in a window; otherwise the box goes
        // back to 0.
        SetValue(id, value != 0 && adapter && !adapter->NoWindowed);
        UpdateWindowedControls();
        return true;
    }
    case kIdFilterList:
        // An index outside the names is dropped, yet the change still counts as handled.
        if (value >= 0 && value < control->items.Count())
            SetValue(id, value);
        return true;
    case kIdGammaSlider:
        // Clamped to the slider's range: -5 becomes 0, and anything above kGammaMax becomes
        // kGammaMax.
        SetValue(id, value < 0 ? 0 : value > kGammaMax ? kGammaMax : value);
        return true;
    default:
        return false;
    }
}

void ExtendedSetupDialog::AdapterChosen(int32_t adapter)
{
    // Keeps the stored identifier in step with the index that OnChange has just written. The
    // standard dialog copies it in Confirm instead; Confirm here writes only the index.
    std::memcpy(m_settings.GraphicsDevice, m_adapters.Adapter(adapter).Identifier, sizeof m_settings.GraphicsDevice);
}

void ExtendedSetupDialog::OnPress(int32_t id)
{
    if (id == kIdOk)
        Confirm();
    else if (id == kIdCancel)
        Close(0);
}

void ExtendedSetupDialog::Confirm()
{
    // With no valid selection the stored adapter is left as it was.
    if (m_adapters.HasAdapter(Value(kIdAdapterList)))
        m_settings.RenderDeviceID = Value(kIdAdapterList);
    m_settings.Windowed = Ticked(kIdWindowed) ? 1 : 0;
    StoreSelectedMode();
    m_settings.GammaLevel = Value(kIdGammaSlider);
    m_settings.Filter = Value(kIdFilterList);
    for (const SettingBox& box : kExtendedBoxes)
        m_settings.*box.setting = Ticked(box.id) ? 1 : 0;
    // Covers the developer boxes even while their group is hidden, so settings made there earlier
    // survive an OK.
    for (const SettingBox& box : kExtendedOptionBoxes)
        m_settings.*box.setting = Ticked(box.id) ? 1 : 0;
    // The dialog has no control for it: a developer mode is never carried over by accident.
    m_settings.BrisalyzerMode = 0;
    Close(1);
}

} // namespace vyk
