#include "vykAnim/compiler/AnimScriptBuild.h"

#include "vykAnim/compiler/AnimScriptCompiler.h"
#include "vykAnim/compiler/AnimScriptScanner.h"
#include "vykAnim/lookup/AnimFuncLookup.h"
#include "vykAnim/lookup/EventFuncNameMap.h"
#include "vykAnim/system/AnimationSystem.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/Allocator.h"

#include <memory>

namespace vyk {

namespace {

// The lookup given, else the animation system's; null, with a message naming the file, when neither is there.
const AnimFuncLookup* LookupToUse(const AnimFuncLookup* lookup, const String& file)
{
    if (lookup)
        return lookup;
    if (AnimationSystem* system = AnimationSystem::Instance())
        return &system->GetLookup();
    DebugPrint("yyBuildAnimTrans: no animation system to look the functions of %s up in\n", file.CText());
    return nullptr;
}

// Parses what the scanner reads and links it into a new record; everything else of the compile goes with
// the compiler and scanner when the caller's scope ends.
AnimTables* Compile(AnimScriptCompiler& compiler, AnimScriptScanner& scanner, EventFuncNameMap* names)
{
    std::unique_ptr<AnimTables> data(new (AllocKind::Animation) AnimTables);
    compiler.SetOutput(data.get());
    if (AnimScriptCompiler::Parse(compiler, scanner) != 0 || compiler.Failed())
        return nullptr;
    if (names)
        compiler.FillEventNames(*names);
    compiler.Link();
    if (compiler.Failed())
        return nullptr;
    return data.release();
}

} // namespace

AnimTables* yyBuildAnimTrans(const String& path, const Array<RefCountPtr<AnimReel>>& reels,
                                const Skeleton* skeleton, EventFuncNameMap* names, const AnimFuncLookup* lookup)
{
    // The compile may append reels to its own list; the caller's stays as it was.
    const AnimFuncLookup* functions = LookupToUse(lookup, path);
    if (!functions)
        return nullptr;
    Array<RefCountPtr<AnimReel>> list = reels;
    AnimScriptCompiler compiler(&list, skeleton, functions);
    AnimScriptScanner scanner(compiler, path);
    if (!scanner.Opened()) {
        DebugPrint("yyBuildAnimTrans unable to open %s\n", path.CText());
        return nullptr;
    }
    return Compile(compiler, scanner, names);
}

AnimTables* yyBuildAnimTransFromText(const char* text, size_t size, const String& file,
                                        const Array<RefCountPtr<AnimReel>>& reels, const Skeleton* skeleton,
                                        EventFuncNameMap* names, const AnimFuncLookup* lookup, bool allowIncludes)
{
    const AnimFuncLookup* functions = LookupToUse(lookup, file);
    if (!functions)
        return nullptr;
    Array<RefCountPtr<AnimReel>> list = reels;
    AnimScriptCompiler compiler(&list, skeleton, functions);
    AnimScriptScanner scanner(compiler, text, size, file);
    scanner.AllowIncludes(allowIncludes);
    return Compile(compiler, scanner, names);
}

} // namespace vyk
