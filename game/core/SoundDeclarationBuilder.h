#pragma once

#include <cstdint>

namespace vyk {
class ExBinary;
class PackageSource;
class ScriptSource;
} // namespace vyk

// The sound declarations of a package's spoken lines. Conversation and cinematic scripts name the sounds
// they speak ("say") as text, which a bigfile recording cannot see; each package gets a generated script,
// "resourcedb" (class "ResourceDB"), that declares one sound per spoken line, and each of those sounds is
// loaded once, so that the recording takes it into the region's bigfile.

// Which argument of "say" names the sound depends on the kind of the script that speaks.
enum class SayScriptKind : int32_t {
    None,
    // Its class is, or derives from, "conversationscript": the sound is argument 1.
    Conversation,
    // Its class derives from "cinematicscript" (and not from "conversationscript"): the sound is argument 2.
    Cinematic,
};

// The kind of the script, its chain of base classes followed through the package and the packages it
// refers to; the chain ends at a class without a base or with one that cannot be found.
SayScriptKind SayKindOf(const vyk::PackageSource& source, const vyk::ScriptSource& script);

// Rebuilds the package's resource database from res000: made in the package when it has none, flagged
// 0x30004 and marked parsed, its declarations those of every "say" call of the package's conversation and
// cinematic scripts, in the order of the package's scripts and of their methods. A resource database that
// belongs to a package this one refers to is reported and left alone.
void BuildSoundDeclarations(vyk::PackageSource& source);

// The declaration "data Sound resNNN = "$vo/SND/<name>";" for one call of "say" in the scanned script, and
// the sound loaded and released. Any other call is passed over. A sound name that is not a constant, not a
// string, or a string that would break out of the declaration's quotes (a double quote, a backslash, a line
// end) is reported with the script's name and skipped.
void AddSayDeclaration(vyk::ScriptSource& db, const vyk::ScriptSource& script, const vyk::ExBinary& call,
                       SayScriptKind kind);
