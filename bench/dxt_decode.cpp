// The DXT decoder on a 2048 by 2048 level into A8R8G8B8, each path beside libsquish's decoder (into its
// 8-bit RGBA), for DXT1 and DXT5. libsquish spreads an image's blocks over OpenMP threads; it is held to
// one thread here, as the decoder runs on one.

#include "vykRender/texture/DxtDecoder.h"

#include <benchmark/benchmark.h>
#include <omp.h>
#include <squish.h>

#include <random>
#include <vector>

namespace {

constexpr int32_t kSide = 2048;

const std::vector<uint8_t>& Blocks(int32_t kind)
{
    static std::vector<uint8_t> blocks[6];
    std::vector<uint8_t>& b = blocks[kind];
    if (b.empty()) {
        b.resize(size_t(kSide / 4) * (kSide / 4) * (kind == 1 ? 8 : 16));
        std::mt19937 random{uint32_t(kind)};
        for (uint8_t& byte : b)
            byte = uint8_t(random());
    }
    return b;
}

void Ours(benchmark::State& state, vyk::DxtPath path, int32_t kind)
{
    if (!vyk::DxtPathAvailable(path)) {
        state.SkipWithError("this processor lacks the path");
        return;
    }
    const std::vector<uint8_t>& blocks = Blocks(kind);
    std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
    for (auto _ : state) {
        vyk::DxtDecodeWith(path, blocks.data(), kSide, kSide, vyk::kFormatA8R8G8B8, pixels.data(), kind);
        benchmark::DoNotOptimize(pixels.data());
    }
}

void Squish(benchmark::State& state, int32_t kind)
{
    omp_set_num_threads(1);
    const std::vector<uint8_t>& blocks = Blocks(kind);
    std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
    for (auto _ : state) {
        squish::DecompressImage(pixels.data(), kSide, kSide, blocks.data(), kind == 1 ? squish::kDxt1 : squish::kDxt5);
        benchmark::DoNotOptimize(pixels.data());
    }
}

// The pixmap's block routine over a 1024 by 1024 DXT1 image into A1R5G5B5, block by block, beside
// libsquish on the same blocks. The two do not do the same work: the routine writes 16-bit pixels (2 bytes
// each, colours cut to 5 bits), libsquish 32-bit RGBA (4 bytes each), which libsquish has no 16-bit
// output for. The figure is the routine as the pixmaps use it against the nearest peer.
constexpr int32_t kBlockSide = 1024;

void Dxt1Blocks(benchmark::State& state)
{
    const std::vector<uint8_t>& blocks = Blocks(1);
    std::vector<uint16_t> pixels(size_t(kBlockSide) * kBlockSide);
    const int32_t across = kBlockSide / 4;
    for (auto _ : state) {
        for (int32_t by = 0; by < across; ++by) {
            for (int32_t bx = 0; bx < across; ++bx)
                vyk::DecodeDxt1Block(&blocks[(size_t(by) * across + bx) * 8],
                                     &pixels[size_t(by) * 4 * kBlockSide + size_t(bx) * 4], kBlockSide * 2);
        }
        benchmark::DoNotOptimize(pixels.data());
    }
}

void SquishDxt1Blocks(benchmark::State& state)
{
    omp_set_num_threads(1);
    const std::vector<uint8_t>& blocks = Blocks(1);
    std::vector<uint8_t> pixels(size_t(kBlockSide) * kBlockSide * 4);
    for (auto _ : state) {
        squish::DecompressImage(pixels.data(), kBlockSide, kBlockSide, blocks.data(), squish::kDxt1);
        benchmark::DoNotOptimize(pixels.data());
    }
}

} // namespace

BENCHMARK(SquishDxt1Blocks)->Unit(benchmark::kMillisecond);
BENCHMARK(Dxt1Blocks)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Squish, Dxt1, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, Dxt1Scalar, vyk::DxtPath::Scalar, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, Dxt1Sse2, vyk::DxtPath::Sse2, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, Dxt1Avx2, vyk::DxtPath::Avx2, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Squish, Dxt5, 5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, Dxt5Scalar, vyk::DxtPath::Scalar, 5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, Dxt5Sse2, vyk::DxtPath::Sse2, 5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, Dxt5Avx2, vyk::DxtPath::Avx2, 5)->Unit(benchmark::kMillisecond);
