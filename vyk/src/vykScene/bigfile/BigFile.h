#pragma once

#include "vykSys/text/String.h"

namespace vyk {

// The bigfile modes of the run and the shared bigfile opened around groups of loads. In normal mode
// resources come from their own files; while recording, every resource loaded with a bigfile open is
// also written into it; while loading, resources come from bigfiles and the hard disk is closed to all
// but the excluded files. Both modes may be on at once; each caller decides which it tests first.
// Main thread only.
class BigFile {
public:
    static constexpr const char* kExtension = ".big";
    // The shared bigfiles the game's start-up opens.
    static constexpr const char* kPreCodeName = "PreCode";
    static constexpr const char* kCodeName = "Code";

    // Called on every turn of a synchronous bigfile read, so that a loading screen can move on.
    using ProgressHook = void (*)();

    // "-r" on the command line, or the option "usebigfile" read unsigned above 1 (negative values too).
    static bool RecordingEnabled();
    // A level named with the bigfile extension (decided at the first call and kept), "-p" on the
    // command line, or the option "usebigfile" equal to 1.
    static bool LoadingEnabled();

    // Opens the shared bigfile of the name below the resource root: starts recording it, or reads it
    // whole at once and keeps its resources until Close. Nothing in normal mode. A set read by an earlier
    // open that was never closed stays loaded until Shutdown.
    static void OpenForLoading(const String& name);
    // Ends the recording (writing the bigfile) or lets the resources of the last open go.
    static void Close();
    // Opens "Code", which is never closed: its resources stay for the whole run.
    static void OpenCodeBigFile();
    // Lets go every set still held, the earlier opens' included, and forgets the open bigfile. The
    // loading filter, once installed, stays.
    static void Shutdown();
    static bool IsOpen();
    // A shared bigfile is being recorded: from its open in recording mode to its close.
    static bool IsRecording();

    // Ends with one of the texts of files that never go into a bigfile (byte for byte, case counts).
    static bool IsExcluded(const String& path);
    // The region's resource path with its first ".rgn" replaced by ".big".
    static String RegionPath(const String& regionName);

    // The disk filters: while loading only excluded files may be opened from disk; while recording all.
    static bool LoadingFilter(const String& path);
    static bool RecordingFilter(const String& path);

    // The region manager's hook, or null.
    static void SetProgressHook(ProgressHook hook);
    // Decides again from the level name at the next LoadingEnabled, for a run that changes its options.
    static void ForgetLevelName();
};

// The flag of the option "ShowLoadedETPs": the entity-template loader reports each template it loads to
// the trace output when it is set.
bool ShowLoadedEtps();
// Reads the option (default 0) into the flag; the game's start-up calls it.
void ShowLoadedEtpsOption();

} // namespace vyk
