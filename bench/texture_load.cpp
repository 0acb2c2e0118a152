// Texture files turned into 32-bit texels: a 1024 by 1024 uncompressed TGA of 24 and of 32 bits per
// pixel, read by the engine's texture loader and made into a pixmap, beside stb_image decoding the same
// bytes into 32-bit texels (it is asked for four channels). The pixmap's upload is left out: it hands its
// texels to textures that only look at them. The two sides differ in small ways: stb_image swaps red and
// blue (the engine keeps the file's B, G, R order) and returns a buffer from malloc, where the engine's
// texels go to its heap. At 32 bits the engine copies nothing: the file's texels go to the upload as they
// lie, so that case shows the price of stb_image's copy rather than two decoders. The files are stored
// top row first, so that neither side turns rows over.

#include "vykRender/pc/PixmapImpl.h"
#include "vykRender/texture/TextureFile.h"

#include <benchmark/benchmark.h>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_TGA
#include <stb/stb_image.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kSide = 1024;

const std::vector<uint8_t>& Tga(int32_t bits)
{
    static std::vector<uint8_t> files[2];
    std::vector<uint8_t>& file = files[bits == 32];
    if (file.empty()) {
        const size_t bytes = size_t(kSide) * kSide * size_t(bits / 8);
        file.assign(vyk::TextureFile::kTgaHeaderSize + bytes, 0);
        file[2] = 2; // true colour
        file[12] = kSide & 0xFF;
        file[13] = kSide >> 8;
        file[14] = kSide & 0xFF;
        file[15] = kSide >> 8;
        file[16] = uint8_t(bits);
        file[17] = 0x20; // top row first
        uint32_t noise = 12345u;
        for (size_t i = vyk::TextureFile::kTgaHeaderSize; i < file.size(); ++i) {
            noise = noise * 1664525u + 1013904223u;
            file[i] = uint8_t(noise >> 24);
        }
    }
    return file;
}

// Textures that keep nothing: the texels are read, not uploaded.
class LookingTextures : public vyk::PixmapTextures {
public:
    int32_t AllocTextureSlot(int32_t, int32_t, int32_t, int32_t, int32_t) override { return 1; }
    void UploadTexturePixels(int32_t, const uint8_t* pixels, size_t bytes, int32_t, int32_t) override
    {
        benchmark::DoNotOptimize(pixels[bytes - 1]);
    }
    void FreeTextureSlot(int32_t) override {}
    bool ReducedTextures() const override { return false; }
};

// Textures that keep a copy of what they are given, for the check.
class KeepingTextures : public LookingTextures {
public:
    void UploadTexturePixels(int32_t, const uint8_t* pixels, size_t bytes, int32_t, int32_t) override
    {
        kept.assign(pixels, pixels + bytes);
    }
    std::vector<uint8_t> kept;
};

// Both sides must give the same texels (red and blue swapped) before their times mean anything.
bool SameTexels(const std::vector<uint8_t>& file)
{
    KeepingTextures textures;
    std::unique_ptr<vyk::ImageDescription> image = vyk::LoadTextureFile(file.data(), uint32_t(file.size()), "bench");
    if (!image)
        return false;
    vyk::PixmapImpl pixmap(textures, *image, "bench");
    int width = 0, height = 0, channels = 0;
    stbi_uc* texels = stbi_load_from_memory(file.data(), int(file.size()), &width, &height, &channels, 4);
    const size_t bytes = size_t(kSide) * kSide * 4;
    bool same = texels && width == kSide && height == kSide && textures.kept.size() == bytes;
    for (size_t i = 0; same && i < bytes; i += 4)
        same = textures.kept[i] == texels[i + 2] && textures.kept[i + 1] == texels[i + 1] &&
               textures.kept[i + 2] == texels[i] && textures.kept[i + 3] == texels[i + 3];
    stbi_image_free(texels);
    return same;
}

void Ours(benchmark::State& state)
{
    const std::vector<uint8_t>& file = Tga(int32_t(state.range(0)));
    if (!SameTexels(file)) {
        state.SkipWithError("the engine and stb_image give different texels");
        return;
    }
    LookingTextures textures;
    for (auto _ : state) {
        std::unique_ptr<vyk::ImageDescription> image =
            vyk::LoadTextureFile(file.data(), uint32_t(file.size()), "bench");
        vyk::PixmapImpl pixmap(textures, *image, "bench");
        benchmark::DoNotOptimize(pixmap.TextureKey());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}

void StbImage(benchmark::State& state)
{
    const std::vector<uint8_t>& file = Tga(int32_t(state.range(0)));
    for (auto _ : state) {
        int width = 0, height = 0, channels = 0;
        stbi_uc* texels = stbi_load_from_memory(file.data(), int(file.size()), &width, &height, &channels, 4);
        benchmark::DoNotOptimize(texels[size_t(width) * size_t(height) * 4 - 1]);
        stbi_image_free(texels);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}

BENCHMARK(Ours)->Arg(24)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(StbImage)->Arg(24)->Arg(32)->Unit(benchmark::kMicrosecond);

} // namespace
