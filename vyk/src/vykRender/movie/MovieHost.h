#pragma once

#include "platform/gfx/GfxDevice.h"

#include <cstdint>
#include <memory>

namespace vyk {

class MovieDecoder;
class TextureSlots;
struct TiledVertex;

// What a playing movie needs of the program around it: the movie files, the render device's frame
// cycle, texture slots, screen quads and back buffer, the window's messages, the stop keys and the
// sound. The player owns the frame loop while a movie plays and calls nothing else; tests give it a
// host of their own.
class MovieHost {
public:
    virtual ~MovieHost() = default;

    // The folder the movie files are in.
    virtual const char* MovieFolder() const = 0;
    // Null, with a message naming the file, when it cannot be played.
    virtual std::unique_ptr<MovieDecoder> OpenMovie(const char* path) = 0;
    // The movie's sound, from the first frame to the close; it follows the decoder's pauses.
    virtual void StartSound(MovieDecoder& movie) { (void)movie; }
    virtual void StopSound() {}

    virtual bool IsDeviceLost() = 0;
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual void SetBackgroundBlack() = 0;
    // The whole screen without a camera.
    virtual void ResetView() {}
    // Null without a device.
    virtual TextureSlots* Textures() = 0;
    // A quad of the current frame textured with the slot: corners top-left, top-right, bottom-left,
    // bottom-right, x and y in -1..1 from the top-left corner of the screen.
    virtual void DrawScreenQuad(const TiledVertex quad[4], int32_t slot) = 0;

    // The back buffer of a full-screen movie, 640 by 480 pixels; false when it cannot be locked.
    virtual bool LockBackBuffer(GfxLockedRect* out, GfxFormat* format) = 0;
    virtual void UnlockBackBuffer() = 0;
    // The device's full-screen movie mode and its pending display change, which the next frame applies.
    virtual void SetMovieMode(bool on) = 0;
    virtual void RequestDisplayChange() = 0;

    // Hands the window's waiting messages on; true when the program has been asked to end.
    virtual bool PumpMessages() = 0;
    // Updates the input channels once.
    virtual void UpdateInput() = 0;
    // Escape or Enter went down in this update.
    virtual bool StopKeyPressed() = 0;
};

} // namespace vyk
