#pragma once

namespace vyk {

class String;
struct AnimClip;
struct AnimMotion;
struct AnimSeq;
struct AnimSeqEntry;
struct AnimStateMachine;
struct AnimTables;
struct AnimTransition;

// The debug text of clips and of what they carry. Each call appends its piece to the text written so
// far, between a prefix and a suffix.

// "translation=[x,y,z]", "rotation=[...]" and "scale=[...]", each between prefix and suffix.
void AppendMotionText(String& text, const AnimMotion& motion, const char* prefix, const char* suffix);
// "{ >duration ", the motion's text, "}".
void AppendTransitionText(String& text, const AnimTransition& transition, const char* prefix, const char* suffix);
// The clip's name, its reel's name (empty without one), in, out and speed on lines of their own, then its
// motion's and its transition's text.
void AppendClipText(String& text, const AnimClip& clip, const char* prefix, const char* suffix);
// The entry's transition text and its clip's text (the clip from the animation's data).
void AppendSequenceEntryText(String& text, const AnimSeqEntry& entry, const AnimTables& data, const char* prefix,
                             const char* suffix);
// The sequence's name, then every entry up to the terminating one, "#" before the machine's current
// entry (machine may be null).
void AppendSequenceText(String& text, const AnimSeq& sequence, const AnimTables& data,
                        const AnimStateMachine* machine, const char* prefix, const char* suffix);

} // namespace vyk
