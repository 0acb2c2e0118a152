#pragma once

#include "vykSys/memory/Service.h"
#include "vykSys/text/String.h"

#include <cstdint>

// The display, device, volume and control choices of this machine's user, kept in the settings store
// under Key(): 45 values of 32 bits but for the two 16-byte device identifiers. The service is the
// process's record, made with the settings store; the setup step loads it at start-up, the setup dialogs
// and the option pages save it again. Devices and tests also keep records of their own.
class PcSettings : public vyk::Service<PcSettings, vyk::AllocKind::VykApp, "PcSettings"> {
public:
    // "SOFTWARE\Wexmoor\<the game's name>\1.00.000".
    static vyk::String Key();
    // Values in the store: every field below up to ExtendedDialog, which is read but never written.
    static constexpr int kStoredValueCount = 45;

    int32_t Windowed;
    int32_t RenderDeviceID; // -1 until an adapter was chosen
    int32_t ModeID;
    int32_t ScreenWidth;
    int32_t ScreenHeight;
    int32_t ScreenDepth; // the display format code of the chosen mode
    int32_t TripleBuffer;
    int32_t Filter; // 0 none, 1 bilinear, 2 trilinear, 3 anisotropic
    int32_t MaxAnisotropy;
    int32_t VSync;
    int32_t Antialias;
    int32_t GammaLevel; // 0 to 20
    float MipmapBias;   // stored as its 32 bits
    int32_t RefreshRate; // Hz; 0 for the adapter's default
    int32_t MipMap;
    int32_t ReducedTextures;
    int32_t UseNPatches;
    int32_t UseStaticVBs;
    int32_t PureDevice;
    int32_t SoftwareVP;
    int32_t HardwareTransform;
    int32_t NoHardwareTween;
    int32_t NoCPUSupport;
    int32_t ShowDevTech;
    int32_t MotionBlur;
    int32_t MouseSensitivity;
    int32_t SkipMovies;
    int32_t MusicVolume;
    int32_t SfxVolume;
    int32_t BlockingMode;
    int32_t InvertMouse;
    int32_t DisableModulate2x;
    int32_t DisableHWDXTC;
    int32_t DisableVShader;
    int32_t ForceRefDevice;
    int32_t SwapUsingCopy;
    int32_t BrisalyzerMode;
    int32_t ReduceMovieQuality;
    int32_t ForceDDrawMovieReplay;
    int32_t Use9xFileSys;
    int32_t NoWBuffer;
    int32_t ProgramsWarnings;
    uint8_t InputDevice[16];
    uint8_t GraphicsDevice[16];
    int32_t ExtendedDialog;

    // Not stored.
    int32_t DisplayWidth;  // the display size in use
    int32_t DisplayHeight;
    int32_t DisplayModeOverride;
    int32_t GamepadCamera; // lets the gamepad's further axes through

    // 1.5 to the power (MouseSensitivity - 10), plus 0.1; set by Load, kept by SetDefaults.
    float MouseFactor = 1.1f;

    // A record holding every default.
    static PcSettings Defaults();
    // Zeroes the record but MouseFactor, then sets every default.
    void SetDefaults();
    // The defaults, then every value of the settings store's key that has the field's kind and size.
    // False, with the defaults in place and MouseFactor unchanged, when the store has no such key or no
    // game object has named the product (with a message).
    bool Load();
    // Writes the 44 stored values into the settings store and the store to its file. False, with a
    // message, when there is no store, no game object has named the product or the file cannot be written.
    bool Save() const;
};
