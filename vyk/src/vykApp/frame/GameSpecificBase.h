#pragma once

#include <cstdint>

namespace vyk {
class ChannelMap;
class Gamepad;
} // namespace vyk

// The engine's one hook into the game. The engine reaches the game through the object that implements
// it (and through the registries), never through the game's own code. The game's hook installs itself
// when it is made, with the game object at static initialisation, and leaves when it goes; a hook made
// later takes the place of the one before. It holds the operations the engine uses so far.
class GameSpecificBase {
public:
    // Installs this object as the hook.
    GameSpecificBase();
    // Uninstalls this object when it is the hook.
    virtual ~GameSpecificBase();
    GameSpecificBase(const GameSpecificBase&) = delete;
    GameSpecificBase& operator=(const GameSpecificBase&) = delete;

    // The hook; null while there is none.
    static GameSpecificBase* Instance();

    // The locales the game ships with (LocaleCount texts), used when the options name no locale set,
    // and the one it starts in when the options name no locale.
    virtual const char* const* Locales() const = 0;
    virtual int32_t LocaleCount() const = 0;
    virtual const char* DefaultLocale() const = 0;
    // Called by the game object's start-up once the resource manager exists: where the game's assets are
    // and the extensions of its files.
    virtual void AddAssetPaths() = 0;
    // Called by the game object's start-up once the asynchronous reader exists: what the game registers
    // with the core and file services.
    virtual void RegisterStartup() = 0;
    // Called when the common key map is made and a gamepad is attached: the game may wire the map's
    // channels to the gamepad itself. True when it did; false (the default) installs the engine's own
    // gamepad table.
    virtual bool MapCommonInput(vyk::ChannelMap& map, vyk::Gamepad& gamepad);
    // The game's detail level, 1 (the lowest) to 4; the engine's answer is 1.
    virtual int32_t DetailLevel() const { return 1; }
};
