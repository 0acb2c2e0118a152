/*
 * Turns the movie's fields into one ffmpeg command line and runs it, the exit status deciding the
 * result.
 */
#include "tests/support/TestMovie.h"

#include <cstdlib>

bool MakeTestMovie(const std::string& path, const TestMovie& movie)
{
    const std::string size = std::to_string(movie.width) + "x" + std::to_string(movie.height);
    // 10 frames at a rate of 10 make 1 second.
    const double seconds = double(movie.frames) / movie.rate;
    // A filter's first option follows "=", later ones ":", so "testsrc" becomes
    // "testsrc=size=64x48" and "color=c=0xFFFF00" becomes "color=c=0xFFFF00:size=64x48".
    const char* separator = movie.picture.find('=') == std::string::npos ? "=" : ":";
    const double toneSeconds = movie.toneSeconds > 0.0 ? movie.toneSeconds : seconds;
    // Each input is cut to its own length, so that the sound may outlast the pictures.
    std::string command = "ffmpeg -nostdin -v error -y -t " + std::to_string(seconds) + " -f lavfi -i '" +
                          movie.picture + separator + "size=" + size + ":rate=" + std::to_string(movie.rate) +
                          ",format=" + movie.pixels + "'";
    // Without a tone the audio codec options are left out too.
    if (movie.toneHz > 0)
        command += " -f lavfi -i 'sine=frequency=" + std::to_string(movie.toneHz) +
                   ":sample_rate=44100:duration=" + std::to_string(toneSeconds) + "' " + movie.audioCodec;
    command += " " + movie.videoCodec + " '" + path + "'";
    return std::system(command.c_str()) == 0;
}
