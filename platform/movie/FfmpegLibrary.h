#pragma once

// FFmpeg's headers are for the movie code alone: the engine sees MovieFile.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace vyk {

// The FFmpeg functions the movie reader calls.
#define VYK_FFMPEG_FUNCTIONS(X)                                                                                      \
    X(av_dict_free)                                                                                                  \
    X(av_dict_set)                                                                                                   \
    X(av_find_best_stream)                                                                                           \
    X(av_frame_alloc)                                                                                                \
    X(av_frame_free)                                                                                                 \
    X(av_frame_unref)                                                                                                \
    X(av_free)                                                                                                       \
    X(av_freep)                                                                                                      \
    X(av_log_set_level)                                                                                              \
    X(av_malloc)                                                                                                     \
    X(av_packet_alloc)                                                                                               \
    X(av_packet_free)                                                                                                \
    X(av_packet_unref)                                                                                               \
    X(av_read_frame)                                                                                                 \
    X(av_strerror)                                                                                                   \
    X(avcodec_alloc_context3)                                                                                        \
    X(avcodec_find_decoder)                                                                                          \
    X(avcodec_free_context)                                                                                          \
    X(avcodec_open2)                                                                                                 \
    X(avcodec_parameters_to_context)                                                                                 \
    X(avcodec_receive_frame)                                                                                         \
    X(avcodec_send_packet)                                                                                           \
    X(avformat_alloc_context)                                                                                        \
    X(avformat_close_input)                                                                                          \
    X(avformat_find_stream_info)                                                                                     \
    X(avformat_open_input)                                                                                           \
    X(avio_alloc_context)                                                                                            \
    X(avio_context_free)                                                                                             \
    X(swr_alloc_set_opts2)                                                                                           \
    X(swr_convert)                                                                                                   \
    X(swr_free)                                                                                                      \
    X(swr_get_out_samples)                                                                                           \
    X(swr_init)                                                                                                      \
    X(sws_freeContext)                                                                                               \
    X(sws_getCachedContext)                                                                                          \
    X(sws_scale)

// FFmpeg, loaded when the first movie opens rather than with the program: its libraries and the hundred
// and more they bring with them would otherwise be mapped and relocated at every start, a good part of
// the game's start-up, for movies a run may never play. The libraries are the ones of the major versions
// the code was compiled against. Once loaded they stay: every member is then set.
struct FfmpegLibrary {
#define VYK_FFMPEG_MEMBER(name) decltype(&::name) name = nullptr;
    VYK_FFMPEG_FUNCTIONS(VYK_FFMPEG_MEMBER)
#undef VYK_FFMPEG_MEMBER

    // The libraries, loaded by the first call (from any thread, once); null when they cannot be, and then
    // whyNot, if given, is set to the loader's message, which names the library or function missing.
    static const FfmpegLibrary* Get(const char** whyNot = nullptr);

    // Loads from the files named: FFmpeg's libraries of formats, codecs, picture scaling and sound
    // resampling, in that order; false, with the loader's message in error, when one cannot be loaded or
    // lacks a function. A file loaded stays loaded.
    bool Load(const char* const (&files)[4], char* error, size_t errorSize);
};

} // namespace vyk
