#pragma once

#include <string>

// A short movie made for a test with the ffmpeg command line: a picture source of the lavfi filters
// (a solid colour or a test pattern) at a size and rate, a sine tone, in a container and codec of the
// test's choice. The default is lossless (raw BGR pictures, PCM sound in AVI), so that a test can check
// pixel values exactly.
struct TestMovie {
    int width = 64;
    int height = 48;
    int frames = 10;
    int rate = 10;
    std::string picture = "color=c=0xFFFF00"; // any lavfi video source without size and rate
    std::string pixels = "bgr24";             // the source's pixel format, so that no conversion blurs it
    int toneHz = 440;                          // 0: no sound
    double toneSeconds = 0.0;                  // 0: as long as the pictures
    std::string videoCodec = "-c:v rawvideo -pix_fmt bgr24";
    std::string audioCodec = "-c:a pcm_s16le";
};

// Writes the movie to path (the container follows its extension); false, with ffmpeg's output on
// standard error, when it cannot be made.
bool MakeTestMovie(const std::string& path, const TestMovie& movie);
