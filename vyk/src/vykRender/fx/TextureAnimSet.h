#pragma once

#include "vykSys/containers/Array.h"

#include <cstdint>

namespace vyk {

class Matrix;
class RenderModelData;
class VMOTerrain;
struct CreatureRenderState;

// Play modes of frame cycles and scrolls: once (stop at the end), loop, and any other value ping-pong.
namespace TextureAnimMode {
enum : int32_t { Once = 0, Loop = 1, PingPong = 2 };
}

// Flips through the frames of an animated texture.
struct FrameCycle {
    float speed = 0.0f;    // frames per second; 0 stopped, the sign is the direction
    float position = 0.0f; // in frames
    int32_t key = 0;       // material key
    int32_t mode = TextureAnimMode::Once;
    int32_t frameCount = 0; // of the owner's texture when the cycle was made
};

// Slides a texture by its texture transform, from offset 0 to (offsetX, offsetY) over a pass.
struct TextureScroll {
    float period = 0.0f;   // seconds for one pass
    float position = 0.0f; // seconds into the pass
    float speed = 0.0f;    // 1 forward, -1 backward, 0 stopped
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    int32_t key = 0;
    int32_t mode = TextureAnimMode::Once;
};

// Animates the textures of one drawn thing, a creature's model or a terrain: frame cycles and scrolls,
// each addressed by the material key of its texture in the owner's render data, always in material layer
// 0. Its owner creates it and advances it once per frame.
class TextureAnimSet {
public:
    // Each gives the owner an empty render-data override, so that the changes land in its own data.
    // A creature by its render record, which must outlive the set.
    explicit TextureAnimSet(CreatureRenderState* creature);
    explicit TextureAnimSet(VMOTerrain* terrain);
    TextureAnimSet(const TextureAnimSet&) = delete;
    TextureAnimSet& operator=(const TextureAnimSet&) = delete;

    // A cycle of the key gets the new speed and mode and keeps its position; a new one starts at frame 0.
    void SetFrameCycle(float speed, int32_t mode, int32_t key);
    // Shows a frame now; a cycle of the key goes on from it.
    void SetFrame(int32_t frame, int32_t key);
    // A scroll of the key gets the new values and runs forward from where it stands; a new one starts at 0.
    void SetScroll(float period, float offsetX, float offsetY, int32_t mode, int32_t key);
    // Advances every cycle and scroll and rebuilds the owner's render data when anything changed.
    void Update(float dt);

    const Array<FrameCycle>& FrameCycles() const { return m_cycles; }
    const Array<TextureScroll>& Scrolls() const { return m_scrolls; }

    // The owner's side; without an owner they do nothing and answer 0 or false.
    // Hands data (null: none, only a rebuild) to the owner's render instance.
    void ApplyRenderData(RenderModelData* data);
    int32_t GetFrameCount(int32_t key) const;
    // A frame past the end shows frame 0.
    bool SetTextureFrame(int32_t key, int32_t frame, int32_t layer);
    bool SetTextureTransform(int32_t key, const Matrix& matrix, int32_t layer);
    // The text stays valid while the owner keeps its name.
    const char* OwnerName() const;

private:
    // Whether the shown frame changed.
    bool Advance(FrameCycle& cycle, float dt);
    // Whether the transform was set.
    bool Advance(TextureScroll& scroll, float dt);
    FrameCycle* FindCycle(int32_t key);
    void ReportRefused() const;

    CreatureRenderState* m_creature = nullptr;
    VMOTerrain* m_terrain = nullptr;
    Array<FrameCycle> m_cycles;
    Array<TextureScroll> m_scrolls;
};

} // namespace vyk
