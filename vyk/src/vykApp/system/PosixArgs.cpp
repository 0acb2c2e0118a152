/*
 * Gathers the program's options and start-up paths from the settings store, the option file and
 * the command line, then writes later changes back. Load runs the readers in a fixed order,
 * because the install path from the settings store decides where the option file is looked for.
 * Values set through SetInt and SetString pass through NoteSet, which counts them and, depending
 * on the phase flags, files the name as known, typed or changed. ReportUnknownOptions later
 * compares the words with the known names, and Save hands the changed ones to the store.
 */
#include "vykApp/system/PosixArgs.h"

#include "platform/files/HostFiles.h"
#include "platform/process/UserFolders.h"
#include "platform/store/SettingsStore.h"
#include "vykApp/system/System.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/fs/InstallPath.h"
#include "vykFile/fs/PosixHDFileSystem.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/log/DebugLog.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace vyk {

namespace {

// Read through a hard-disk file system of its own: the program's file systems are made later, from
// options that this file may set.
constexpr const char* kOptionFile = "game.erg";

} // namespace

PosixArgs::PosixArgs(int argc, const char* const* argv, const char* gameName)
    : m_argc(argc), m_argv(argv), m_gameName(String::FromText(gameName)), m_words(AllocKind::VykApp)
{
    // The config key is built from the program key, so this assignment has to come first.
    m_programKey = String::FromText("Software\\Wexmoor\\") + gameName;
    m_configKey = m_programKey + "\\Config";
}

PosixArgs::~PosixArgs()
{
    // Another store may have been installed since; only this object's own registration is
    // withdrawn, so Args is not left pointing at a destroyed store.
    if (&Args::Store() == this)
        Args::SetStore(nullptr);
}

PosixArgs* PosixArgs::Create(int argc, const char* const* argv, const char* gameName)
{
    PosixArgs* args = Service::Create(argc, argv, gameName);
    Args::SetStore(args);
    return args;
}

void PosixArgs::SplitCommandLine(const char* text, Array<String>& words)
{
    if (!text)
        return;
    // Flips after each non-empty piece. For "one" "two" the empty piece before the first quote
    // leaves it true, so one is kept, the space between is skipped and two is kept.
    bool keep = true;
    for (const char* piece = text; *piece;) {
        const char* end = strchr(piece, '"');
        if (!end)
            end = piece + strlen(piece);
        if (end > piece) {
            if (keep)
                words.Add(String::FromRange(piece, end));
            keep = !keep;
        }
        // Steps over the quote, or stays on the terminating zero so that the loop ends.
        piece = *end ? end + 1 : end;
    }
}

void PosixArgs::SplitArgument(const char* argument, Array<String>& words)
{
    // A null argument fails this test and adds no word, since SplitCommandLine returns at once on
    // null.
    if (argument && argument[0] == '-' && strchr(argument, '='))
        words.Add(String::FromText(argument));
    else
        SplitCommandLine(argument, words);
}

void PosixArgs::NoteKnown(const char* name) const
{
    // Names set while loading are left out; otherwise a misspelt option on the command line would
    // make itself known and never be reported.
    if (!m_loading)
        m_known.Insert(String::FromText(name));
}

bool PosixArgs::TypedOnCommandLine(const char* name) const
{
    return m_typed.Contains(String::FromText(name));
}

bool PosixArgs::FindInt(const char* name, int32_t* value) const
{
    // Noted before the lookup and whatever its result: asking for an option that has no value
    // still shows that the program reads it.
    NoteKnown(name);
    return MemoryOptionStore::FindInt(name, value);
}

bool PosixArgs::FindString(const char* name, String* value) const
{
    NoteKnown(name);
    return MemoryOptionStore::FindString(name, value);
}

void PosixArgs::SetInt(const char* name, int32_t value)
{
    MemoryOptionStore::SetInt(name, value);
    NoteSet(name, true);
}

void PosixArgs::SetString(const char* name, const String& value)
{
    MemoryOptionStore::SetString(name, value);
    NoteSet(name, false);
}

void PosixArgs::NoteSet(const char* name, bool isInt)
{
    // The three notes depend on the phase: known outside Load, typed while the command line is
    // read, changed once loading is done. Defaults set before the first Load are therefore known
    // but not changed.
    NoteKnown(name);
    ++m_setCount;
    if (m_readingCommandLine)
        m_typed.Insert(String::FromText(name));
    // A later set replaces the kind, so an option set as an integer and then as a text is saved as
    // a text.
    if (m_loaded)
        m_changed[String::FromText(name)] = isInt;
}

bool PosixArgs::Load(const SettingsStore* store)
{
    // Cleared again for a repeated Load, so that values read from the sources are not recorded as
    // changes to save.
    m_loaded = false;
    m_loading = true;
    if (store)
        ReadSettingsStore(*store);
    FindSaveFolder();
    // Has to follow ReadSettingsStore, which finds the path, and precede ReadOptionFile, which
    // asks for the data folder.
    SetInstallPath(m_installPath.CText());
    ReadOptionFile();
    // An option that a setting or a line of the option file gives a value is one the program takes, even
    // where it reads it only later in the game (as defaults set before loading are): typed on the command
    // line, it is not reported as unread.
    Array<String> valued;
    Names(valued);
    // Inserted directly, since NoteKnown ignores names during loading. This must happen before
    // ReadCommandLine, or every option typed with a value would count as known.
    for (const String& name : valued)
        m_known.Insert(name);
    ReadCommandLine();
    m_changed.Clear();
    m_loading = false;
    m_loaded = true;
    return true;
}

void PosixArgs::ReadCommandLine()
{
    m_words.Clear();
    m_typed.Clear();
    // Starts at 1 to pass over the program's name.
    for (int i = 1; i < m_argc; ++i)
        SplitArgument(m_argv[i], m_words);
    m_readingCommandLine = true;
    for (const String& word : m_words) {
        if (word.Length() < 2 || word[0] != '-' || word.FindCText("=", 0) == String::kNotFound)
            continue;
        const uint32_t lineEnd = word.FindFirstOfCText("\r\n", 0);
        if (lineEnd != String::kNotFound) {
            DebugPrint("PosixArgs::Load: the command-line option '%.*s...' holds a line end; ignored\n",
                       static_cast<int>(std::min<uint32_t>(lineEnd, 40)), word.CText());
            continue;
        }
        // The leading dash is dropped: "-FrameLimit=4" is parsed as "FrameLimit=4".
        ParseOptionText(word.CText() + 1, word.Length() - 1, "the command line", false);
    }
    m_readingCommandLine = false;
}

void PosixArgs::ReportUnknownOptions()
{
    Set<String> reported;
    for (const String& word : m_words) {
        if (word.Length() < 2 || word[0] != '-')
            continue;
        // The search starts behind the dash. For "-Level=3" it finds 6, and the 5 characters from
        // position 1 are the name.
        const uint32_t equals = word.FindCText("=", 1);
        String name = String::Substring(word, 1, equals == String::kNotFound ? word.Length() : equals - 1);
        name.TrimLeft("\"");
        name.TrimRight("\"");
        int32_t least;
        int32_t most;
        // Looks in the set itself rather than calling FindInt, which would note the name and so
        // make every option known.
        const bool known = m_known.Contains(name) || FindIntRange(name.CText(), &least, &most);
        // Skips a known name with a value and an unknown one without, leaving the two cases
        // reported below. The insertion stands last, so only names that are reported enter the
        // set.
        if (name.IsEmpty() || (known == (equals != String::kNotFound)) || !reported.Insert(name).second)
            continue;
        if (known)
            DebugPrint("PosixArgs: the command-line option '-%.60s' has no value; write -%.60s=<value>\n",
                       name.CText(), name.CText());
        else
            DebugPrint("PosixArgs: the command-line option '-%.60s' is not one this program reads; ignored\n",
                       name.CText());
    }
}

namespace {

// A path of the program's key; a value of another kind there is reported and left alone.
bool QueryPath(const SettingsStore& store, const String& key, const char* name, String* path)
{
    if (store.QueryText(key.CText(), name, path))
        return true;
    // Reached when the text query fails; the names are compared without regard to case to tell a
    // value of the wrong kind from an absent one.
    if (const Array<SettingsStore::Value>* values = store.Values(key.CText()))
        for (const SettingsStore::Value& value : *values)
            if (strcasecmp(value.name.CText(), name) == 0)
                DebugPrint("PosixArgs::Load: '%s' in the settings file '%s' is not a text in double quotes; "
                           "it is ignored\n", name, store.Path().CText());
    return false;
}

} // namespace

void PosixArgs::ReadSettingsStore(const SettingsStore& store)
{
    String path;
    if (QueryPath(store, m_programKey, "InstallPath", &path)) {
        // "/games/vyk/" becomes "/games/vyk", while a lone "/" is kept, as cutting it would leave
        // the empty path that means the working directory.
        if (path.Length() > 1 && path[path.Length() - 1] == '/')
            path.Resize(path.Length() - 1, ' ');
        m_installPath = path;
    }
    if (QueryPath(store, m_programKey, "MoviePath", &path)) {
        if (!path.IsEmpty() && path[path.Length() - 1] != '/')
            path.AppendCText("/data");
        m_moviePath = path;
    }
    if (const Array<SettingsStore::Value>* values = store.Values(m_configKey.CText())) {
        const String where = String::FromText("the settings file '") + store.Path() + "'";
        for (const SettingsStore::Value& value : *values) {
            if (value.kind == SettingsStore::kDword)
                SetIntFrom(value.name.CText(), static_cast<int32_t>(value.dword), where.CText());
            else if (value.kind == SettingsStore::kText)
                SetStringFrom(value.name.CText(), value.bytes, where.CText());
        }
    }
}

void PosixArgs::FindSaveFolder()
{
    const String home = UserFolders::DataHome();
    const String folder = home + "/" + m_gameName;
    // The test for an empty home comes first: without it the folder would be "/" plus the game's
    // name, and MakeDirectories would try to create it at the root.
    if (!home.IsEmpty() && HostFiles::MakeDirectories(folder) && HostFiles::CanWriteIn(folder)) {
        m_saveFolder = folder + "/";
        return;
    }
    const String fallback = UserFolders::TempFolder() + "/" + m_gameName;
    if (home.IsEmpty())
        DebugPrint("PosixArgs::Load: the user has no data folder; saving to '%s' instead, which the system "
                   "may clear\n", fallback.CText());
    else
        DebugPrint("PosixArgs::Load: cannot write to the save folder '%s'; saving to '%s' instead, which the "
                   "system may clear\n", folder.CText(), fallback.CText());
    if (!HostFiles::MakeDirectories(fallback) || !HostFiles::CanWriteIn(fallback))
        DebugPrint("PosixArgs::Load: cannot write to '%s' either; saved games will fail\n", fallback.CText());
    // Set even when the fallback cannot be written, so the path is never empty after Load.
    m_saveFolder = fallback + "/";
}

namespace {

// Messages name files in full: the user may not know which folder the program was started in.
String InFull(const String& path)
{
    // With the program started in "/games/vyk", "data" becomes "/games/vyk/data".
    return path[0] == '/' ? path : HostFiles::CurrentDirectory() + "/" + path;
}

} // namespace

void PosixArgs::ReadOptionFile()
{
    const String folder = InFull(DataFolder());
    const String path = folder + "/" + kOptionFile;
    m_hasDataFolder = HostFiles::IsDirectory(folder);
    if (!m_hasDataFolder) {
        DebugPrint("PosixArgs::Load: there is no data folder '%s'; the game cannot start without it: start it in "
                   "the folder that holds data/, or name that folder in \"InstallPath\" of the settings file\n",
                   folder.CText());
        return;
    }
    const String name = String::FromText(kOptionFile);
    RefCountPtr<FileSystem> files(MakeHDFileSystem(String()));
    String hostPath;
    // Asks for the file's actual host path, which tells a missing file from an unreadable one and
    // gives the later messages the name as found on disk.
    if (!static_cast<PosixHDFileSystem*>(files->BackEnd())->SystemPath(name, false, &hostPath)) {
        DebugPrint("PosixArgs::Load: there is no option file '%s'; running on the default options\n", path.CText());
        return;
    }
    hostPath = InFull(hostPath);
    Array<uint8_t> bytes(AllocKind::VykApp);
    if (!files->ReadFile(name, bytes)) {
        DebugPrint("PosixArgs::Load: cannot read the option file '%s'; running on the default options\n",
                   hostPath.CText());
        return;
    }
    // Compared after parsing: an unchanged count means that the file set nothing, be it empty or
    // without a usable line.
    const uint32_t setBefore = m_setCount;
    const String source = String::FromText("the option file '") + hostPath + "'";
    if (!bytes.IsEmpty())
        ParseOptionText(reinterpret_cast<const char*>(bytes.begin()), static_cast<uint32_t>(bytes.Count()),
                        source.CText());
    if (m_setCount == setBefore)
        DebugPrint("PosixArgs::Load: the option file '%s' sets no option; running on the default options\n",
                   hostPath.CText());
}

void PosixArgs::PutChanges(SettingsStore* store) const
{
    // The map holds only names and kinds; the values are fetched now, so the latest one is
    // written. An option no longer found under its noted kind is skipped.
    for (const auto& [name, isInt] : m_changed) {
        int32_t number;
        String text;
        if (isInt && FindInt(name.CText(), &number))
            store->SetDword(m_configKey.CText(), name.CText(), static_cast<uint32_t>(number));
        else if (!isInt && FindString(name.CText(), &text))
            store->SetText(m_configKey.CText(), name.CText(), text);
    }
}

bool PosixArgs::Save(SettingsStore* store)
{
    // Checked before the store, so a null store is no failure when there is nothing to write.
    if (m_changed.IsEmpty())
        return true;
    if (!store) {
        DebugPrint("PosixArgs::Save: there is no settings store to write the options to\n");
        return false;
    }
    PutChanges(store);
    if (!store->Save())
        return false;
    // Cleared only after the file is written; after a failure the changes stay noted and the next
    // Save tries them again.
    m_changed.Clear();
    return true;
}

const String& PosixArgs::InstallPath()
{
    // The reference points into the option object or to the shared empty string, so callers must
    // not keep it beyond the object's life.
    return Instance() ? Instance()->m_installPath : Args::EmptyString;
}

const String& PosixArgs::MoviePath()
{
    return Instance() ? Instance()->m_moviePath : Args::EmptyString;
}

const String& PosixArgs::SaveFolder()
{
    return Instance() ? Instance()->m_saveFolder : Args::EmptyString;
}

// Implements the function declared in System.h, so callers need not know this class.
const String& SaveFolder()
{
    return PosixArgs::SaveFolder();
}

} // namespace vyk
