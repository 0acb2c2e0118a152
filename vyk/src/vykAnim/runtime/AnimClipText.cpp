/*
 * Builds a readable dump of animation records by appending formatted pieces to the caller's
 * String. The calls nest: a sequence writes its entries, an entry its transition and clip, and a
 * clip or transition its motion. Optional records are left out when their pointer is null, and
 * clip indices are checked against the tables before use.
 */
#include "vykAnim/runtime/AnimClipText.h"

#include "vykAnim/lookup/AnimTables.h"
#include "vykAnim/reel/AnimReel.h"
#include "vykAnim/runtime/AnimStateMachine.h"
#include "vykSys/text/String.h"

#include <cstdarg>
#include <cstdio>

namespace vyk {

namespace {

// The names and numbers of one piece fit this many characters with room to spare; a longer piece is cut.
constexpr size_t kPieceSize = 512;

// The compiler checks the values from parameter 3 on against the format in parameter 2. The
// attribute needs this separate declaration because GCC rejects it in this position on a
// definition.
void Append(String& text, const char* format, ...) __attribute__((format(printf, 2, 3)));

void Append(String& text, const char* format, ...)
{
    char piece[kPieceSize];
    va_list args;
    va_start(args, format);
    // Writes at most 511 characters and the terminator, so an overlong name also loses whatever
    // follows it in the same piece.
    vsnprintf(piece, sizeof(piece), format, args);
    va_end(args);
    text.AppendCText(piece);
}

void AppendVector(String& text, const char* prefix, const char* label, const Vec3& v, const char* suffix)
{
    Append(text, "%s%s=[%f,%f,%f]%s", prefix, label, double(v.x), double(v.y), double(v.z), suffix);
}

} // namespace

void AppendMotionText(String& text, const AnimMotion& motion, const char* prefix, const char* suffix)
{
    AppendVector(text, prefix, "translation", motion.translation, suffix);
    AppendVector(text, prefix, "rotation", motion.rotation, suffix);
    AppendVector(text, prefix, "scale", motion.scale, suffix);
}

void AppendTransitionText(String& text, const AnimTransition& transition, const char* prefix, const char* suffix)
{
    Append(text, "%s{ >%f ", prefix, double(transition.blendTime));
    if (transition.motion)
        AppendMotionText(text, *transition.motion, " ", "");
    Append(text, "}%s", suffix);
}

void AppendClipText(String& text, const AnimClip& clip, const char* prefix, const char* suffix)
{
    // A null name or reel becomes an empty string, since %s must not be given a null pointer.
    Append(text, "%s%s\n\tanimation=%s\n\tin=%f\n\tout=%f\n\tspeed=%f\n", prefix, clip.name ? clip.name : "",
           clip.reel ? clip.reel->GetName().CText() : "", double(clip.in), double(clip.out), double(clip.speed));
    if (clip.motion)
        AppendMotionText(text, *clip.motion, " ", "");
    if (clip.transition)
        AppendTransitionText(text, *clip.transition, " ", "");
    text.AppendCText(suffix);
}

void AppendSequenceEntryText(String& text, const AnimSeqEntry& entry, const AnimTables& data, const char* prefix,
                             const char* suffix)
{
    text.AppendCText(prefix);
    if (entry.transition)
        AppendTransitionText(text, *entry.transition, " ", "");
    if (entry.clip >= 0 && entry.clip < data.clips.Count())
        AppendClipText(text, data.clips[entry.clip], " ", "");
    text.AppendCText(suffix);
}

void AppendSequenceText(String& text, const AnimSeq& sequence, const AnimTables& data,
                        const AnimStateMachine* machine, const char* prefix, const char* suffix)
{
    Append(text, "%s%s    ", prefix, sequence.name ? sequence.name : "");
    // Entries run on until one whose clip is out of range: clips 4, 7, -1 print two entries, and
    // the third's transition is not written. The array's end bounds the walk if no such entry
    // comes.
    for (const AnimSeqEntry* entry = sequence.first; entry && entry < data.seqEntries.end(); ++entry) {
        if (entry->clip < 0 || entry->clip >= data.clips.Count())
            break;
        // Compares entry addresses, so a clip that occurs twice is marked only where the machine
        // stands.
        if (machine && machine->sequenceEntry == entry)
            text.AppendCText("#");
        AppendSequenceEntryText(text, *entry, data, "", "");
    }
    text.AppendCText(suffix);
}

} // namespace vyk
