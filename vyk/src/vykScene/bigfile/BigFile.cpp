/*
 * Opens and closes bigfiles in one of two modes chosen by the options: recording, where the stream
 * manager is told when a bigfile begins and ends, and loading, where a whole bigfile is read at
 * once and its resources are held. Opening also installs a filter on the default file system that
 * decides which paths may still be opened from disk. Both modes share the one record behind
 * State(), and Shutdown drops the sets still held there.
 */
#include "vykScene/bigfile/BigFile.h"

#include "vykApp/system/GameOptions.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/resource/ResSet.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/resource/StreamManager.h"
#include "vykFile/resource/StreamRequest.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/debug/Options.h"
#include "vykSys/log/DebugLog.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace vyk {

namespace {

using ResSetPtr = RefCountPtr<StreamLoader::ResSet>;

// The files that never go into a bigfile, so that they stay readable from disk while loading: the
// bigfiles themselves, the option file, logs, lists and the files the program reads before or beside
// the bigfiles.
constexpr const char* kExcludedEndings[] = {
    ".big", ".erg", ".xvu", ".dir", ".dem", ".san", "log.txt", "list.txt",
    ".str", ".rkv", ".pss", ".icn", "malrek.react", "fontdbg.dds", ".raw", "debug.fnt",
};

constexpr const char* kRegionExtension = ".rgn";

// The value of "usebigfile" that loads; values above it, read unsigned, record.
constexpr uint32_t kUseBigFileLoad = 1;

struct BigFileState {
    // Set by an open even when the bigfile was missing or unreadable; Close ends a recording or
    // drops the held set only while this is true.
    bool isOpen = false;
    bool recordingActive = false;
    // The resources of the shared bigfile last read in loading mode.
    ResSetPtr heldSet;
    // The sets of earlier opens that were never closed ("Code" among them): kept for the run.
    Array<ResSetPtr> earlierSets{AllocKind::VykScene};
    // False until LoadingEnabled has asked LevelIsBigfile, and again after ForgetLevelName; while
    // true, the cached answer below is used.
    bool levelNameKnown = false;
    bool levelNameIsBigFile = false;
    BigFile::ProgressHook progressHook = nullptr;
    bool showLoadedEtps = false;
};

BigFileState& State()
{
    static BigFileState state;
    return state;
}

bool EndsWith(const String& path, const char* ending)
{
    const uint32_t length = uint32_t(std::strlen(ending));
    // The length test comes first: for a path shorter than the ending, the comparison would start
    // before its text. With "a.big" and ".big" it compares the four bytes from offset 1, case
    // included.
    return path.Length() >= length && std::memcmp(path.CText() + path.Length() - length, ending, length) == 0;
}

uint32_t UseBigFile()
{
    // The cast makes a negative option huge: -1 becomes 4294967295, above kUseBigFileLoad, and so
    // records. An absent option gives 0, which by itself neither loads nor records.
    return uint32_t(Args::GetInt("usebigfile", 0));
}

void InstallFilter(FileSystem::OpenFilter filter)
{
    if (FileSystem* files = FileSystem::Default())
        files->SetOpenFilter(filter);
}

// Reads the whole bigfile at once, spinning the stream manager; null, with a message, when the read failed.
ResSetPtr ReadWhole(StreamManager& streams, const String& path)
{
    std::unique_ptr<StreamRequest> request(streams.RequestFile(path));
    while (!request->IsFinished()) {
        if (State().progressHook)
            State().progressHook();
        streams.Update();
    }
    if (request->GetState() != StreamRequest::kDone) {
        DebugPrint("BigFile::OpenForLoading: the bigfile '%s' could not be read\n", path.CText());
        return ResSetPtr();
    }
    return ResSetPtr(request->GetResult());
}

void OpenShared(const String& path)
{
    BigFileState& state = State();
    StreamManager* streams = StreamManager::Instance();
    // Recording wins when both modes are enabled, and no bigfile is read then.
    if (BigFile::RecordingEnabled()) {
        InstallFilter(BigFile::RecordingFilter);
        state.recordingActive = true;
        if (streams)
            streams->BeginBigFile(path);
        return;
    }
    FileSystem* files = FileSystem::Default();
    if (!files || !streams || !files->FileExists(path)) {
        // Nothing closes the disk then: the game goes on reading its own files.
        DebugPrint("Running in load from bigfile mode, but can't find bigfile.  Continuing in normal mode\n");
        return;
    }
    // Installed only once the bigfile is known to exist, since from here on LoadingFilter passes
    // just the excluded endings.
    InstallFilter(BigFile::LoadingFilter);
    // Moved aside, not dropped, so that the resources of an open that was never closed stay
    // referenced when the next set takes its place.
    if (state.heldSet)
        state.earlierSets.Add(static_cast<ResSetPtr&&>(state.heldSet));
    state.heldSet = ReadWhole(*streams, path);
}

} // namespace

bool BigFile::RecordingEnabled()
{
    return Args::HasSwitch(String::FromText("-r")) || UseBigFile() > kUseBigFileLoad;
}

bool BigFile::LoadingEnabled()
{
    BigFileState& state = State();
    if (!state.levelNameKnown) {
        state.levelNameIsBigFile = LevelIsBigfile();
        state.levelNameKnown = true;
    }
    return state.levelNameIsBigFile || Args::HasSwitch(String::FromText("-p")) || UseBigFile() == kUseBigFileLoad;
}

void BigFile::OpenForLoading(const String& name)
{
    if (!RecordingEnabled() && !LoadingEnabled())
        return;
    ResourceManager* resources = ResourceManager::Instance();
    String path = resources ? resources->GetRootPath() : String();
    path += name;
    path.AppendCText(kExtension);
    OpenShared(path);
    State().isOpen = true;
}

void BigFile::Close()
{
    if (!RecordingEnabled() && !LoadingEnabled())
        return;
    BigFileState& state = State();
    if (state.isOpen) {
        if (RecordingEnabled()) {
            if (StreamManager* streams = StreamManager::Instance())
                streams->EndBigFile();
            state.recordingActive = false;
        }
        // Sets moved to earlierSets are left alone here; only Shutdown lets them go.
        if (LoadingEnabled())
            state.heldSet = ResSetPtr();
    }
    state.isOpen = false;
}

void BigFile::OpenCodeBigFile()
{
    OpenForLoading(String::FromText(kCodeName));
}

void BigFile::Shutdown()
{
    // Unlike Close, this asks for no mode and sends the stream manager no EndBigFile. The
    // installed filter and the cached level name stay as they were.
    BigFileState& state = State();
    state.heldSet = ResSetPtr();
    state.earlierSets.Clear();
    state.isOpen = false;
    state.recordingActive = false;
}

bool BigFile::IsOpen()
{
    return State().isOpen;
}

bool BigFile::IsRecording()
{
    return State().recordingActive;
}

bool BigFile::IsExcluded(const String& path)
{
    for (const char* ending : kExcludedEndings) {
        if (EndsWith(path, ending))
            return true;
    }
    return false;
}

String BigFile::RegionPath(const String& regionName)
{
    ResourceManager* resources = ResourceManager::Instance();
    String path = resources ? resources->ResolvePath(kResourceRegion, regionName) : String();
    // The first ".rgn" found in the path is replaced, so "a.rgn" keeps its "a" and takes
    // kExtension; a path without one comes back unchanged.
    const uint32_t at = path.FindCText(kRegionExtension, 0);
    if (at != String::kNotFound)
        path.ReplaceCText(at, uint32_t(std::strlen(kRegionExtension)), kExtension);
    return path;
}

bool BigFile::LoadingFilter(const String& path)
{
    return IsExcluded(path);
}

bool BigFile::RecordingFilter(const String&)
{
    return true;
}

void BigFile::SetProgressHook(ProgressHook hook)
{
    State().progressHook = hook;
}

void BigFile::ForgetLevelName()
{
    State().levelNameKnown = false;
}

bool ShowLoadedEtps()
{
    // False until ShowLoadedEtpsOption has read the option; a later change of the option needs
    // another call to it.
    return State().showLoadedEtps;
}

void ShowLoadedEtpsOption()
{
    State().showLoadedEtps = Args::GetInt("ShowLoadedETPs", 0) != 0;
}

} // namespace vyk
