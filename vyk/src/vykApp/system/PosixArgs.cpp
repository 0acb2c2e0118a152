#include "vykApp/system/PosixArgs.h"

#include "platform/files/HostFiles.h"
#include "platform/process/UserFolders.h"
#include "platform/store/SettingsStore.h"
#include "vykApp/system/System.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/fs/InstallPath.h"
#include "vykFile/fs/PosixHDFileSystem.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/debug/DebugLog.h"

#include <cstring>

namespace vyk {

namespace {

PosixArgs* g_instance = nullptr;

// Read through a hard-disk file system of its own: the program's file systems are made later, from
// options that this file may set.
constexpr const char* kOptionFile = "game.erg";

} // namespace

PosixArgs::PosixArgs(int argc, const char* const* argv, const char* gameName)
    : m_argc(argc), m_argv(argv), m_gameName(String::FromText(gameName)), m_words(AllocKind::VykApp)
{
    m_programKey = String::FromText("Software\\Wexmoor\\") + gameName;
    m_configKey = m_programKey + "\\Config";
}

PosixArgs::~PosixArgs()
{
    if (g_instance == this) {
        g_instance = nullptr;
        Args::SetStore(nullptr);
    }
}

PosixArgs* PosixArgs::Create(int argc, const char* const* argv, const char* gameName)
{
    Destroy();
    g_instance = new (AllocKind::VykApp) PosixArgs(argc, argv, gameName);
    Args::SetStore(g_instance);
    return g_instance;
}

PosixArgs* PosixArgs::Instance()
{
    return g_instance;
}

void PosixArgs::Destroy()
{
    PosixArgs* args = g_instance;
    g_instance = nullptr;
    Args::SetStore(nullptr);
    delete args;
}

void PosixArgs::SplitCommandLine(const char* text, Array<String>& words)
{
    if (!text)
        return;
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
        piece = *end ? end + 1 : end;
    }
}

void PosixArgs::SetInt(const char* name, int32_t value)
{
    MemoryOptionStore::SetInt(name, value);
    if (m_loaded)
        m_changed[String::FromText(name)] = true;
}

void PosixArgs::SetString(const char* name, const String& value)
{
    MemoryOptionStore::SetString(name, value);
    if (m_loaded)
        m_changed[String::FromText(name)] = false;
}

bool PosixArgs::Load(const SettingsStore* store)
{
    m_loaded = false;
    ReadCommandLine();
    if (store)
        ReadSettingsStore(*store);
    FindSaveFolder();
    SetInstallPath(m_installPath.CText());
    ReadOptionFile();
    m_changed.Clear();
    m_loaded = true;
    return true;
}

void PosixArgs::ReadCommandLine()
{
    m_words.Clear();
    for (int i = 1; i < m_argc; ++i)
        SplitCommandLine(m_argv[i], m_words);
    for (const String& word : m_words)
        if (word.Length() > 1 && word[0] == '-' && word.FindCText("=", 0) != String::kNotFound)
            ParseOptionText(word.CText() + 1, word.Length() - 1);
}

void PosixArgs::ReadSettingsStore(const SettingsStore& store)
{
    String path;
    if (store.QueryText(m_programKey.CText(), "InstallPath", &path)) {
        if (path.Length() > 1 && path[path.Length() - 1] == '/')
            path.Resize(path.Length() - 1, ' ');
        m_installPath = path;
    }
    if (store.QueryText(m_programKey.CText(), "MoviePath", &path)) {
        if (!path.IsEmpty() && path[path.Length() - 1] != '/')
            path.AppendCText("/data");
        m_moviePath = path;
    }
    if (const Array<SettingsStore::Value>* values = store.Values(m_configKey.CText())) {
        for (const SettingsStore::Value& value : *values) {
            if (value.kind == SettingsStore::kDword)
                SetInt(value.name.CText(), static_cast<int32_t>(value.dword));
            else if (value.kind == SettingsStore::kText)
                SetString(value.name.CText(), value.bytes);
        }
    }
}

void PosixArgs::FindSaveFolder()
{
    const String home = UserFolders::DataHome();
    const String folder = home + "/" + m_gameName;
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
    m_saveFolder = fallback + "/";
}

void PosixArgs::ReadOptionFile()
{
    const String name = String::FromText(kOptionFile);
    RefCountPtr<FileSystem> files(MakeHDFileSystem(String()));
    Array<uint8_t> bytes(AllocKind::VykApp);
    if (files->ReadFile(name, bytes)) {
        if (!bytes.IsEmpty())
            ParseOptionText(reinterpret_cast<const char*>(bytes.begin()), static_cast<uint32_t>(bytes.Count()),
                            kOptionFile);
        return;
    }
    // A missing option file is no fault: every option keeps its value from the sources before.
    String hostPath;
    if (static_cast<PosixHDFileSystem*>(files->BackEnd())->SystemPath(name, false, &hostPath))
        DebugPrint("PosixArgs::Load: cannot read the option file '%s'\n", hostPath.CText());
}

bool PosixArgs::Save(SettingsStore* store)
{
    if (m_changed.IsEmpty())
        return true;
    if (!store) {
        DebugPrint("PosixArgs::Save: there is no settings store to write the options to\n");
        return false;
    }
    for (const auto& [name, isInt] : m_changed) {
        int32_t number;
        String text;
        if (isInt && FindInt(name.CText(), &number))
            store->SetDword(m_configKey.CText(), name.CText(), static_cast<uint32_t>(number));
        else if (!isInt && FindString(name.CText(), &text))
            store->SetText(m_configKey.CText(), name.CText(), text);
    }
    if (!store->Save())
        return false;
    m_changed.Clear();
    return true;
}

const String& PosixArgs::InstallPath()
{
    return g_instance ? g_instance->m_installPath : Args::EmptyString;
}

const String& PosixArgs::MoviePath()
{
    return g_instance ? g_instance->m_moviePath : Args::EmptyString;
}

const String& PosixArgs::SaveFolder()
{
    return g_instance ? g_instance->m_saveFolder : Args::EmptyString;
}

const String& SaveFolder()
{
    return PosixArgs::SaveFolder();
}

} // namespace vyk
