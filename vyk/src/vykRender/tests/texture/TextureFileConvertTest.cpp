// Texture files written by an independent tool, ImageMagick's convert (installed by scripts/setup), read
// to the pixels the tool itself reads from them.

#include "vykRender/texture/TextureFile.h"

#include "platform/process/CommandRunner.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

class TextureFileConvertTest : public ::testing::Test {
protected:
    // Runs convert with the arguments in the scratch folder; fails the test when it does not succeed.
    void Convert(std::initializer_list<std::string> arguments)
    {
        std::vector<std::string> words = {"convert"};
        for (const std::string& argument : arguments)
            words.push_back(argument.find('.') != std::string::npos && argument.find(':') == std::string::npos
                                ? folder / argument
                                : argument);
        std::vector<const char*> argv;
        for (const std::string& word : words)
            argv.push_back(word.c_str());
        argv.push_back(nullptr);
        vyk::String output;
        vyk::CommandStatus status;
        ASSERT_TRUE(vyk::RunCommandCaptured(argv.data(), output, status) && status.Succeeded())
            << "convert failed: " << output.CText();
    }
    // The file's pixels as convert reads them: rows from the top, 8-bit RGBA.
    std::string ConvertRgba(const std::string& file)
    {
        Convert({file, "-depth", "8", "rgba:" + (folder / "out.rgba")});
        return ScratchFolder::Read(folder / "out.rgba");
    }
    Bytes Read(const std::string& file)
    {
        const std::string text = ScratchFolder::Read(folder / file);
        return Bytes(text.begin(), text.end());
    }

    ScratchFolder folder;
};

// One pixel of `bits` at p (TGA byte order: blue first; 16 bits are A1R5G5B5) as RGBA.
void AppendPixel(std::string& rgba, const uint8_t* p, int32_t bits)
{
    if (bits == 16) {
        const uint32_t value = uint32_t(p[0]) | uint32_t(p[1]) << 8;
        for (int32_t shift : {10, 5, 0})
            rgba += char(((value >> shift) & 31) * 255 / 31);
        rgba += char(value & 0x8000 ? 255 : 0);
        return;
    }
    rgba += char(p[2]);
    rgba += char(p[1]);
    rgba += char(p[0]);
    rgba += char(bits == 32 ? p[3] : 255);
}

// The described TGA's pixels as RGBA rows from the top. The image's origin corner is the descriptor's
// bit 5, which the description leaves to the device. (The files are written with their origin at the
// top left: this version of the tool stores rows from the top without saying so otherwise.)
std::string TgaRgba(const vyk::ImageDescription& image, const Bytes& file)
{
    const bool topFirst = (file[17] & 0x20) != 0;
    std::string rgba;
    for (int32_t row = 0; row < image.height; ++row) {
        const int32_t sourceRow = topFirst ? row : image.height - 1 - row;
        for (int32_t column = 0; column < image.width; ++column) {
            const int32_t at = sourceRow * image.width + column;
            if (image.formatFlags & vyk::ImageDescription::kColorMapped && image.bitsPerPixel == 8) {
                const int32_t entryBytes = (image.paletteEntryBits + 7) / 8;
                AppendPixel(rgba, image.palette + image.pixels[at] * entryBytes, image.paletteEntryBits);
            } else {
                AppendPixel(rgba, image.pixels + at * (image.bitsPerPixel / 8), image.bitsPerPixel);
            }
        }
    }
    return rgba;
}

TEST_F(TextureFileConvertTest, TgaFilesReadToTheToolsOwnPixels)
{
    Convert({"-size", "7x5", "-seed", "4", "plasma:fractal", "-orient", "TopLeft", "-type", "TrueColor", "t24.tga"});
    Convert({"-size", "7x5", "gradient:red-blue", "-alpha", "set", "-channel", "A", "-fx", "(i+1)/w", "+channel",
             "-orient", "TopLeft", "-type", "TrueColorAlpha", "t32.tga"});
    // Without dithering: the tool's default dither takes seconds even for so few pixels.
    Convert({"-size", "6x4", "-seed", "9", "plasma:fractal", "+dither", "-colors", "6", "-orient", "TopLeft", "-type",
             "Palette", "p8.tga"});
    for (const char* name : {"t24.tga", "t32.tga", "p8.tga"}) {
        SCOPED_TRACE(name);
        const Bytes file = Read(name);
        auto image = vyk::LoadTextureFile(file.data(), uint32_t(file.size()), name);
        ASSERT_TRUE(image);
        EXPECT_EQ(TgaRgba(*image, file), ConvertRgba(name));
    }
}

TEST_F(TextureFileConvertTest, DdsFilesAreTakenWholeWithTheirMipLevels)
{
    Convert({"-size", "8x4", "gradient:red-blue", "-alpha", "set", "-channel", "A", "-fx", "(j+1)/h", "+channel",
             "src.png"});
    Convert({"src.png", "-define", "dds:compression=none", "-define", "dds:mipmaps=0", "plain.dds"});
    Convert({"src.png", "-define", "dds:compression=dxt1", "dxt1.dds"});
    Convert({"src.png", "-define", "dds:compression=dxt5", "dxt5.dds"});
    for (const char* name : {"plain.dds", "dxt1.dds", "dxt5.dds"}) {
        SCOPED_TRACE(name);
        const Bytes file = Read(name);
        auto image = vyk::LoadTextureFile(file.data(), uint32_t(file.size()), name);
        ASSERT_TRUE(image);
        EXPECT_TRUE(image->IsDds());
        EXPECT_EQ(image->pixels, file.data());
        EXPECT_EQ(image->dataLength, file.size());
    }
    // The uncompressed one's first level is the tool's pixels, in the order of its channel masks.
    const Bytes file = Read("plain.dds");
    ASSERT_EQ(file.size(), 128u + 8 * 4 * 4);
    std::string rgba;
    for (size_t at = 128; at < file.size(); at += 4)
        AppendPixel(rgba, &file[at], 32);
    EXPECT_EQ(rgba, ConvertRgba("plain.dds"));
}

} // namespace
