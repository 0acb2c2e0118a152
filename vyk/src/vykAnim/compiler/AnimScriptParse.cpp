/*
 * Support code for the script parser: it keeps token texts alive, turns time labels into seconds,
 * guards integer division and maps token codes to names and back. Problems in the script are
 * reported through the compiler and answered with a harmless value such as 0, so parsing can go
 * on. Two flags link the steps: missingTimeLabel is set while a time is worked out and used up by
 * the next AddEvent, and callUsable decides whether a parsed call reaches the compiler at all.
 */
#include "vykAnim/compiler/AnimScriptParse.h"

#include "vykAnim/compiler/AnimScriptScanner.h"
#include "vykAnim/reel/AnimReel.h"
#include "vykSys/memory/Allocator.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace vyk {

namespace {

// The names of the named tokens, from INT (258) on.
const char* const kTokenNames[] = {
    "INT", "FLOAT", "STRING", "ANIMATIONFILE", "ANIMATIONS", "IN", "OUT", "SPEED", "ANIM", "END", "BY",
    "NULLTOKEN", "STRUCTURE", "STRUCTVAR", "STRUCTLABEL", "STATES", "STATEDEFS", "JOINTS", "STARTSTATE",
    "STRINGVAR", "TRANSLATION", "ROTATION", "SCALE", "EVENTS", "SOURCE", "AT", "ANILABEL", "CLIPLABEL",
    "SEQLABEL", "STATELABEL", "JOINTLABEL", "BONELABEL", "GROUPLABEL", "BONES", "PRIORITY", "PRIORITYLABEL",
    "PRIORITIES", "STARTPOSE", "ENDPOSE", "FNCLABEL", "VARIABLE", "INTVAR", "GROUPS", "SPAWN", "FNCDEF",
    "STATEID", "ANIMID", "CLIPID", "SEQID", "JOINTID", "BONEID", "FLOATTYPE", "INTTYPE", "STRINGTYPE",
    "FNCSTATELABEL", "FUNCTION", "LOD", "USEANIMREEL", "TIMELABEL", "ENDOFREEL", "EXTERNNAME", "LOCALNAME",
    "SOUNDTYPE", "EFFECTTYPE", "CHEAPLINKDIST", "USERDATA", "DEFAULTTRANS", "NEG",
};
// The table is indexed by code - INT, so its order must match the token codes. This check catches
// a wrong count, not two swapped names.
static_assert(std::size(kTokenNames) == NEG - INT + 1);

constexpr const char* kEndName = "end of file";

// Gives the label's frame number, or null if the reel lacks it. The pointer leads into the reel's
// own label map, so read it before that map changes.
const float* FindLabel(const AnimReel& reel, const char* label)
{
    auto found = reel.GetLabels().Find(Symbol::FromText(label));
    return found == reel.GetLabels().end() ? nullptr : &found->second;
}

} // namespace

AnimScriptParse::AnimScriptParse(AnimScriptCompiler& compiler, AnimScriptScanner& scanner)
    : compiler(compiler), scanner(scanner)
{
}

AnimScriptParse::~AnimScriptParse()
{
    for (char* block : m_textBlocks)
        Free(block);
}

// Copies a text into the current block and returns a pointer that stays good until this parser is
// destroyed, since blocks are neither moved nor reused.
const char* AnimScriptParse::Keep(const char* text)
{
    if (!text)
        return nullptr;
    // Token texts are short (the scanner cuts them), so a block always holds several.
    const int32_t size = int32_t(strlen(text)) + 1;
    // The size includes the terminating zero, so a text that exactly fills a block still fits.
    if (size > kTextBlockSize)
        return compiler.KeepString(text);
    // A text is never split: what is left of the old block stays unused.
    if (m_textUsed + size > kTextBlockSize) {
        m_textBlocks.Add(static_cast<char*>(Alloc(kTextBlockSize, AllocKind::Animation)));
        m_textUsed = 0;
    }
    char* copy = m_textBlocks.Last() + m_textUsed;
    memcpy(copy, text, size_t(size));
    m_textUsed += size;
    return copy;
}

float AnimScriptParse::AnimationTime(const char* animation, const char* label)
{
    bool known = false;
    const AnimReel* reel = compiler.AnimationReel(animation, &known);
    if (!known) {
        compiler.Report("Animation %s couldn't be found in file %s at line %d for timelabel\n", animation,
                        compiler.FileText(), compiler.Line());
        return 0.0f;
    }
    // The animation is known but has no reel, so the time is 0 with no report.
    if (!reel)
        return 0.0f;
    const float* frame = FindLabel(*reel, label);
    if (!frame) {
        compiler.Report("timelabel %s not found in animation %s in file %s at line %d\n", label,
                        reel->GetName().CText(), compiler.FileText(), compiler.Line());
        return 0.0f;
    }
    return *frame * kSecondsPerFrame;
}

float AnimScriptParse::ClipTime(const char* label, bool optional)
{
    const AnimReel* reel = compiler.CurrentReel();
    if (!reel) {
        compiler.Report("timelabel %s needs animation defined first in file %s at line %d\n", label,
                        compiler.FileText(), compiler.Line());
        return 0.0f;
    }
    const float* frame = FindLabel(*reel, label);
    if (frame)
        return *frame * kSecondsPerFrame;
    // The 0 returned below is only a placeholder here; the flag makes AddEvent drop the event.
    if (optional)
        missingTimeLabel = true;
    else
        compiler.Report("timelabel %s not found in animation %s in file %s at line %d\n", label,
                        reel->GetName().CText(), compiler.FileText(), compiler.Line());
    return 0.0f;
}

float AnimScriptParse::EndOfReel()
{
    const AnimReel* reel = compiler.CurrentReel();
    if (!reel) {
        compiler.Report("endofreel cannot be used before animation is defined in clip in file %s at line %d\n",
                        compiler.FileText(), compiler.Line());
        return 0.0f;
    }
    // Unlike a label's frame, the duration is returned without scaling by kSecondsPerFrame.
    return reel->GetDuration();
}

int32_t AnimScriptParse::Divide(int32_t dividend, int32_t divisor)
{
    if (divisor == 0) {
        compiler.Report("Integer division by zero in file %s at line %d\n", compiler.FileText(), compiler.Line());
        return 0;
    }
    // The one quotient that does not fit wraps, as the other operators do.
    if (dividend == INT_MIN && divisor == -1)
        return INT_MIN;
    return dividend / divisor;
}

void AnimScriptParse::AddEvent(bool by, float seconds)
{
    // An event timed by an optional label that its reel lacks is not wanted on this reel.
    if (missingTimeLabel) {
        // Cleared before leaving, or every later event would be dropped too.
        missingTimeLabel = false;
        return;
    }
    // A call that did not match its declaration has no function to fire.
    if (callUsable)
        compiler.AddEvent(by, seconds);
}

void AnimScriptParse::PushCallTest()
{
    if (callUsable)
        compiler.PushCallTest();
}

// An unusable call adds no target, but the switch to the kStateFncs table still takes place.
void AnimScriptParse::AddActionTarget()
{
    if (callUsable)
        compiler.AddActionTarget();
    else
        compiler.SelectTable(AnimScriptCompiler::kStateFncs);
}

void AnimScriptParse::SetUserData(const char* state)
{
    if (callUsable)
        compiler.SetUserData(state);
}

const char* AnimScriptParse::TokenName(int32_t code)
{
    // One slot per character, so a returned name is not overwritten by a call for another code.
    // Code 59 gives ';' in its quotes.
    static char characters[256][4];
    if (code == 0)
        return kEndName;
    if (code >= INT && code <= NEG)
        return kTokenNames[code - INT];
    if (code > 0 && code < 256) {
        char* name = characters[code];
        name[0] = '\'';
        name[1] = char(code);
        name[2] = '\'';
        name[3] = 0;
        return name;
    }
    return "invalid token";
}

// The reverse of TokenName. An unknown name gives 0, which is also the code for the end of the
// file.
int32_t AnimScriptParse::TokenCode(const char* symbolName)
{
    // The tests run left to right and stop at a terminator, so a short name is not read past its
    // end.
    if (symbolName[0] == '\'' && symbolName[1] && symbolName[2] == '\'')
        return static_cast<unsigned char>(symbolName[1]);
    for (int32_t i = 0; i < int32_t(std::size(kTokenNames)); ++i) {
        if (strcmp(symbolName, kTokenNames[i]) == 0)
            return INT + i;
    }
    return 0;
}

// The parser lives for this one run, and the blocks behind Keep are freed on return.
int32_t AnimScriptCompiler::Parse(AnimScriptCompiler& compiler, AnimScriptScanner& scanner)
{
    AnimScriptParse parse(compiler, scanner);
    return parse.Run();
}

} // namespace vyk
