#pragma once

#include <cstdint>

// The game's hook into the engine's start-up: the locales it ships, where its assets are and what it
// registers once the core services exist. The game object calls it from its Init; the resource manager
// and the file-system manager exist by then.
class GameSpecific {
public:
    // The locales the game ships with, and the one it starts in when the options name none.
    static constexpr const char* kLocales[] = {"english"};
    static constexpr int32_t kLocaleCount = sizeof kLocales / sizeof kLocales[0];
    static constexpr const char* kDefaultLocale = "english";

    // The data root and drive from the options "basePath" and "Volume", and the game's own file
    // extensions: compressed animations, and DDS textures on the PC and the Xbox.
    void AddAssetPaths();
    // The save folder as the memory unit "saveslot", and the archive of streamed audio named by the
    // option "ArchiveFile" for the current locale, with its data opened for the asynchronous reader.
    void RegisterStartup();
};
