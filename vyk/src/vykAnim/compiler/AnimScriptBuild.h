#pragma once

#include "vykAnim/lookup/AnimTables.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"

namespace vyk {

class AnimFuncLookup;
class AnimReel;
class EventFuncNameMap;
class Skeleton;
class String;

// Compiles the animation script at path for the entity's reels and skeleton into a new compiled
// animation record, which the caller owns (delete it as any other record of kind Animation). Null when
// the script cannot be opened, has a syntax error, nests too deeply or cannot be compiled safely; the
// messages name the file and line. The name map, when given, gets the script's event-function names
// (a name already held for a function is replaced). Functions are looked up through the lookup given, else
// the animation system's. The compiled record points into the lookup's factories, so with neither there
// is nothing it could safely point into: the compile is refused with a message.
AnimTables* yyBuildAnimTrans(const String& path, const Array<RefCountPtr<AnimReel>>& reels,
                                const Skeleton* skeleton, EventFuncNameMap* names,
                                const AnimFuncLookup* lookup = nullptr);

// The same over script text held in memory, named file in messages; includes are followed only when
// allowed.
AnimTables* yyBuildAnimTransFromText(const char* text, size_t size, const String& file,
                                        const Array<RefCountPtr<AnimReel>>& reels, const Skeleton* skeleton,
                                        EventFuncNameMap* names, const AnimFuncLookup* lookup, bool allowIncludes);

} // namespace vyk
