// Scans arbitrary bytes as an animation script, with includes refused, and drives the compile context's
// definitions with the labels and numbers it reads, choosing the definition by the token's position. The
// scanner must end on every input, return at most one token per byte, keep token texts within their
// limit and never count lines backwards; no definition may end the run, whatever order the labels come
// in. Each input gets a fresh compiler, so that every symbol it made is released afterwards.

#include "fuzz/FuzzSupport.h"
#include "vykAnim/compiler/AnimScriptCompiler.h"
#include "vykAnim/compiler/AnimScriptScanner.h"
#include "vykAnim/lookup/AnimFuncLookup.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace AnimScriptScannerFuzz {

namespace {

using vyk::AnimScriptCompiler;

// One definition of the label's family, picked by n.
void Define(AnimScriptCompiler& compiler, int32_t token, const char* text, uint32_t n, int32_t number)
{
    // The parity of n doubles as the flag argument of the clip and bone definitions and as the
    // two-way choice for groups, function states and structs.
    const bool odd = n & 1;
    switch (token) {
    case vyk::ANILABEL:
        if (n % 3 == 0)
            compiler.AddMultiAnimation(text);
        else
            compiler.AddAnimation(text);
        break;
    case vyk::CLIPLABEL:
        // n = 5 gives remainder 2 and is odd, so DefineClip gets true for both flags; n = 4 gives
        // remainder 1 and false for both.
        if (n % 3 == 0)
            compiler.AddSeqClip(text, odd, 0);
        else
            compiler.DefineClip(text, odd, n % 3 == 2);
        break;
    case vyk::SEQLABEL:
        if (n % 4 == 0) {
            // Ends the sequence an earlier label may have begun. The first sequence label can also
            // land here, so EndSeq has to cope with none open.
            compiler.EndSeq();
            compiler.DefineSeq(text, false);
        } else if (n % 4 == 1) {
            compiler.AddSeqSeq(text, false, 0);
        } else {
            compiler.AddSequenceTarget(text, false, 0);
        }
        break;
    case vyk::STATELABEL:
        if (n % 5 == 0)
            compiler.AddState(text, false);
        else if (n % 5 == 1)
            compiler.BeginStateDef(text);
        else if (n % 5 == 2)
            compiler.BeginDerivedStateDef(text, number);
        else if (n % 5 == 3)
            compiler.AddStateTarget(text);
        else
            compiler.EndStateTransition();
        break;
    case vyk::BONELABEL:
        if (n % 3 == 0)
            compiler.AddBone(text, odd, number);
        else if (n % 3 == 1)
            compiler.AddGroupBone(text);
        else
            compiler.AddPriorityBone(text, number);
        break;
    case vyk::GROUPLABEL:
        if (odd)
            compiler.BeginGroup(text);
        else
            compiler.AddGroupGroup(text);
        break;
    case vyk::PRIORITYLABEL:
        if (n % 3 == 0) {
            compiler.EndPriority();
            compiler.BeginPriority(text);
        } else if (n % 3 == 1) {
            compiler.AddPriorityCopy(text);
        } else {
            compiler.SetClipPriority(text);
        }
        break;
    case vyk::FNCSTATELABEL:
        if (odd)
            compiler.DefineFuncState(text);
        else
            compiler.SetFuncStatePriority(text);
        break;
    case vyk::STRUCTLABEL:
        // The label need not name a struct begun before, and every element is called "e", so
        // unknown types and repeated names both reach the compiler.
        if (odd)
            compiler.BeginStruct(text);
        else
            compiler.AddStructElement(compiler.StructTypeCode(text), "e");
        break;
    case vyk::STRING:
        compiler.BeginDeclaration(text);
        compiler.EndDeclaration();
        break;
    case vyk::FNCLABEL:
        // A whole call with one argument, the last integer scanned. The test it pushes is what a
        // later '&' or '~' works on; those tokens may also come with no test pushed.
        compiler.BeginCall(text);
        compiler.AddIntArg(number);
        compiler.EndCall();
        compiler.PushCallTest();
        break;
    case '&':
        compiler.JoinTests(AnimScriptCompiler::kJoinAnd);
        break;
    case '~':
        compiler.NegateTest();
        break;
    case '{':
        compiler.BeginTransition();
        compiler.SetBlendCurve(number, 0.1f);
        compiler.SetClipTransition(compiler.EndTransition());
        break;
    case vyk::EXTERNNAME:
        compiler.PushExternName("x");
        break;
    case vyk::LOCALNAME:
        compiler.PopExternName();
        break;
    case vyk::LOD:
        compiler.AddLod(float(number));
        break;
    case vyk::END:
        // Closes all three kinds whether or not one is open, as the input decides what was begun.
        compiler.EndClip();
        compiler.EndGroup();
        compiler.EndStruct();
        break;
    // Integers end up here too; the caller has already stored their value for later definitions.
    default:
        break;
    }
}

} // namespace

int Initialize(int*, char***)
{
    fuzz::SilenceDebugLog();
    return 0;
}

int TestOneInput(const uint8_t* data, size_t size)
{
    fuzz::UseSymbols();
    {
        vyk::Array<vyk::RefCountPtr<vyk::AnimReel>> reels;
        // The repeated "walk" gives the compiler two reels of one name.
        fuzz::AddNamedReels(reels, {"walk", "run", "walk", "jump"});
        vyk::AnimFuncLookup lookup;
        AnimScriptCompiler compiler(&reels, nullptr, &lookup);
        // The scanner gets the input bytes themselves with their size and no terminator added, so
        // it must stop by the count.
        vyk::AnimScriptScanner scanner(compiler, reinterpret_cast<const char*>(data), size,
                                       vyk::String::FromText("fuzz.aniscr"));
        scanner.AllowIncludes(false);
        int32_t line = 1;
        int32_t number = 0;
        uint32_t n = 0;
        for (size_t tokens = 0;; ++tokens) {
            const int32_t token = scanner.Next();
            if (token == 0)
                break;
            // The end token is tested first, so three bytes may give three tokens (0 to 2) and
            // then the end, while a fourth token aborts. This also bounds the loop.
            if (tokens >= size || compiler.Line() < line)
                abort();
            line = compiler.Line();
            const char* text = scanner.Value().text;
            if (text && strlen(text) > size_t(vyk::AnimScriptScanner::kMaxTokenLength))
                abort();
            if (token == vyk::INT)
                number = scanner.Value().integer;
            // Mixes in all tokens so far, so one label meets different definitions, yet the same
            // input always repeats its choices. '&' (38) first gives 38, then '~' (126) gives 38 *
            // 31 + 126 + 1 = 1305. Unsigned, so overflow just wraps.
            n = n * 31 + uint32_t(token) + uint32_t(tokens);
            Define(compiler, token, text ? text : "", n, number);
        }
        // The input may stop inside a priority, so it is ended before the final check.
        compiler.EndPriority();
        compiler.CheckClipRange();
    }
    // Must stay outside the block above: the scanner, compiler and reels hold symbols until they
    // are destroyed at its end.
    fuzz::CheckSymbolsReleased();
    return 0;
}

} // namespace AnimScriptScannerFuzz
