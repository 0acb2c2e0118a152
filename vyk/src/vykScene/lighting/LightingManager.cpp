/*
 * Takes a level's static-lighting settings and applies them to the cell groups. ReadSettings
 * passes the file's bytes through a resource build to Load, which stores the four words and then
 * lets the option override them. ApplyLighting acts on the resulting mode and source, and the
 * groups, walked by ForEachGroup, read their own files. Two flags link the steps: settingsKnown
 * lets ApplyLightingIfKnown and WriteSettings act, and acceptSettings, once cleared, makes later
 * settings be ignored. Settings must therefore be read before lighting is applied.
 */
#include "vykScene/lighting/LightingManager.h"

#include "vykApp/frame/GameBase.h"
#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykFile/fs/File.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/resource/ResourceBuild.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/resource/SourceControl.h"
#include "vykScene/world/CellGroup.h"
#include "vykScene/world/CellManager.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/debug/Options.h"
#include "vykSys/log/DebugLog.h"

#include <cstring>
#include <memory>

namespace vyk {

namespace {

constexpr char kReadLightingOption[] = "ReadLighting";
constexpr char kSettingsSwitch[] = "-lit=";
// The option value that switches lighting off whatever the file says.
constexpr int32_t kLightingOff = -3;

// Every group of the list, or every registered group in registry order; visit answers false to stop.
template <typename Visit>
void ForEachGroup(const Array<CellGroup*>* groups, Visit visit)
{
    // A null list means the whole registry, but an empty list visits nothing, so the two are not
    // interchangeable.
    if (groups) {
        for (CellGroup* group : *groups) {
            if (!visit(*group))
                return;
        }
        return;
    }
    CellManager* cells = CellManager::Instance();
    if (!cells)
        return;
    for (const auto& entry : cells->GetGroupRegistry()) {
        if (!visit(*entry.second))
            return;
    }
}

// The game's quit flag, set for batch runs.
bool IsBatchRun()
{
    GameBase* game = GameBase::Instance();
    return game && game->IsQuitting();
}

// A name below the resource directory: not absolute, not climbing, without empty parts.
bool IsPlainResourceName(const String& text)
{
    // "city/night" passes; "", "../night", "c:night", "/night", "night/" and "city//night" do not.
    // The test for ".." is on the text, not on path parts, so "a..b" is refused too.
    const char* name = text.CText();
    const size_t length = std::strlen(name);
    if (length == 0 || std::strstr(name, "..") || std::strchr(name, ':'))
        return false;
    const auto separator = [](char c) { return c == '/' || c == '\\'; };
    if (separator(name[0]) || separator(name[length - 1]))
        return false;
    // Starts at 1 because each character is compared with the one before it.
    for (size_t i = 1; i < length; ++i) {
        if (separator(name[i]) && separator(name[i - 1]))
            return false;
    }
    return true;
}

} // namespace

LightingManager::LightingManager() : ResourceLoader(kTypeId)
{
    LightSampling::Install(this);
}

LightingManager::~LightingManager()
{
    // Uninstalls only itself: if another sampling object has been installed since, that one stays.
    if (&LightSampling::Current() == this)
        LightSampling::Install(nullptr);
}

Symbol LightingManager::SettingsName(const Symbol& regionName)
{
    const size_t prefix = std::strlen(kSettingsSwitch);
    for (int32_t i = 0; i < Args::WordCount(); ++i) {
        const String& word = Args::Word(i);
        // The first word with the switch decides, even when its name is refused; a later "-lit="
        // word is not looked at. "-lit=night" has a prefix of 5 characters, which leaves "night".
        if (std::strncmp(word.CText(), kSettingsSwitch, prefix) != 0)
            continue;
        const String name = String::FromText(word.CText() + prefix);
        if (IsPlainResourceName(name))
            return Symbol::FromString(name);
        // The name becomes a path below the levels' directory: nothing may lead out of it.
        DebugPrint("LightingManager: '%s' is not a plain resource name; the light settings of '%s' are read\n",
                   name.CText(), regionName.CText());
        return regionName;
    }
    return regionName;
}

void LightingManager::ReadSettings(const Symbol& name)
{
    if (!acceptSettings)
        return;
    ResourceManager* resources = ResourceManager::Instance();
    // The path is stored before the file is looked for, so WriteSettings has a target even when no
    // file exists yet.
    if (!name.IsEmpty() && resources)
        settingsPath = Symbol::FromString(resources->ResolvePath(kResourceLightSettings, String::FromSymbol(name)));
    const String path = String::FromSymbol(settingsPath);
    FileSystem* files = FileSystem::Default();
    Array<uint8_t> bytes(AllocKind::VykScene);
    bool haveFile = false;
    if (path.IsEmpty() || !files || !files->FileExists(path))
        DebugTrace("Light settings file '%s' does not exist.\n", path.CText());
    else if (!files->ReadFile(path, bytes))
        DebugTrace("Light settings file '%s' exists but can't be opened.\n", path.CText());
    else if (bytes.IsEmpty())
        DebugTrace("Light setting file '%s' is empty.\n", path.CText());
    else
        haveFile = true;
    // Without bytes there is nothing to build and Load will not run, so the option has to be
    // applied here.
    if (!haveFile) {
        ApplyReadLightingOption();
        return;
    }
    // This manager is the build's loader, so the raw file goes through the same Load as a cooked
    // resource.
    ResourceBuild build(Symbol::FromString(String::FromSymbol(name) + kExtension), this);
    build.GetOutput()->WriteBytes(bytes.begin(), bytes.Count());
    build.LoadBuilt();
}

RefCount* LightingManager::Load(ResourceInput& input, const Symbol&)
{
    // Returns before the option is applied as well, so the mode and source stay as they were.
    if (DebugFlags::IsSet(kDebugEngineLighting, DebugEngineLightingFlag::DontBuildLightingAtLoadTime))
        return nullptr;
    ReadSettingsData(input);
    ApplyReadLightingOption();
    // The settings live in the manager's own fields, so there is no resource object to hand back.
    return nullptr;
}

void LightingManager::ReadSettingsData(ResourceInput& input)
{
    // Set even when the words are discarded below: it says that settings were met, not that these
    // were taken.
    settingsKnown = true;
    int32_t words[4];
    // The words are read before the acceptance test, so the input moves past all 16 bytes either
    // way.
    for (int32_t& word : words)
        word = input.ReadInt32();
    if (!acceptSettings)
        return;
    lightingMode = words[0];
    lightSampleMode = words[1];
    lightingSource = words[2];
    settingsReserved = words[3];
    // A batch run keeps the generating source. With mode None the source is left alone too, as
    // nothing would be lit.
    if (lightingSource == LightingSource::GenerateLighting && lightingMode != LightingMode::None && !IsBatchRun()) {
        DebugPrint("'%s' was saved with settings to Generate Lighting, Changing to ReadFromFile\n",
                   settingsPath.CText());
        lightingSource = LightingSource::ReadFromFile;
    }
    acceptSettings = false;
}

void LightingManager::ApplyReadLightingOption()
{
    // An absent option reads as 0, which changes nothing in either branch below. With mode
    // VertexLighting set, 1 is ignored but -1 switches to lightmaps; with mode None, both give
    // lightmaps.
    const int32_t r = Args::GetInt(kReadLightingOption, 0);
    if (lightingMode != LightingMode::None && r >= 0)
        return;
    if (r == kLightingOff) {
        lightingMode = LightingMode::None;
    } else if (r != 0) {
        // Marks the settings as known even without a settings file, so that ApplyLightingIfKnown
        // goes ahead on the option alone.
        settingsKnown = true;
        lightingSource = LightingSource::ReadFromFile;
        lightingMode = r == 1 || r == -1 ? LightingMode::Lightmaps : LightingMode::VertexLighting;
    }
}

void LightingManager::ApplyLighting(const Array<CellGroup*>* groups, int32_t)
{
    switch (lightingMode) {
    case LightingMode::None:
        // This case leaves acceptSettings as it is: no lighting has been read that later settings
        // could contradict.
        ForEachGroup(groups, [](CellGroup& group) {
            group.SetTerrainRenderState(1);
            return true;
        });
        break;
    case LightingMode::VertexLighting:
        if (lightingSource == LightingSource::ReadFromFile) {
            if (ReadVertexLightingAll(groups) < 0)
                DebugPrint("Failed to read vertex lighting from file\n");
        } else {
            DebugPrint(kCantBuildMessage);
        }
        acceptSettings = false;
        break;
    case LightingMode::Lightmaps:
        // Geometry is handled before the lightmaps, whatever the source: the source test in
        // ReadLightmapsAll covers the lightmaps only.
        RebuildGeometryAll(groups);
        ReadLightmapsAll(groups);
        acceptSettings = false;
        break;
    default:
        break;
    }
}

int32_t LightingManager::ReadVertexLightingAll(const Array<CellGroup*>* groups)
{
    int32_t total = 0;
    ForEachGroup(groups, [&](CellGroup& group) {
        const int32_t read = group.ReadVertexLighting();
        // A failure replaces the sum instead of being added to it: groups giving 100, 0 and -1
        // return -1, not 99. A group without lit terrains gives 0 and the walk goes on. Groups
        // read before the failure are not undone.
        total = read < 0 ? -1 : total + read;
        return read >= 0;
    });
    return total;
}

int32_t LightingManager::ReadLightmapsAll(const Array<CellGroup*>* groups)
{
    if (lightingSource != LightingSource::ReadFromFile) {
        DebugPrint(kCantBuildMessage);
        return 0;
    }
    int32_t total = 0;
    ForEachGroup(groups, [&](CellGroup& group) {
        total += group.ReadLightmaps();
        return total >= 0;
    });
    return total;
}

int32_t LightingManager::RebuildGeometryAll(const Array<CellGroup*>* groups)
{
    // Each group remembers that its geometry was done, so calling this again costs little. Group
    // results are dropped, and the return value is 0 whatever happened.
    ForEachGroup(groups, [](CellGroup& group) {
        group.RebuildGeometry();
        return true;
    });
    return 0;
}

void LightingManager::WriteSettings()
{
    const String path = String::FromSymbol(settingsPath);
    FileSystem* files = FileSystem::Default();
    // The file is checked out before it is opened for writing, and a failed checkout leaves it
    // untouched.
    if (path.IsEmpty() || IsBatchRun() || !files || !CheckoutFile(path))
        return;
    std::unique_ptr<File> file(files->Open(path, File::kWrite));
    if (!file)
        return;
    file->Seek(File::kFromStart, 0);
    if (settingsKnown) {
        // The order must match ReadSettingsData, which reads the words back by position.
        const int32_t words[4] = {lightingMode, lightSampleMode, lightingSource, settingsReserved};
        file->Write(int32_t(sizeof words), words);
    }
}

void LightingManager::LoadAndApplyOption(ResourceInput* input)
{
    // A null input skips the read and applies the option alone. Unlike Load, this does not ask the
    // debug flag.
    if (input)
        ReadSettingsData(*input);
    ApplyReadLightingOption();
}

void LightingManager::ApplyLightingIfKnown()
{
    if (settingsKnown)
        ApplyLighting(nullptr, 0);
}

void LightingManager::ReadVertexLightingChecked()
{
    // Goes by the source alone: lightingMode is not consulted, and acceptSettings stays open,
    // unlike in ApplyLighting.
    if (lightingSource != LightingSource::ReadFromFile) {
        DebugPrint(kCantBuildMessage);
        return;
    }
    if (ReadVertexLightingAll(nullptr) < 0)
        DebugPrint("Failed to read vertex lighting from file\n");
}

void LightingManager::WriteGeometryAll()
{
    ForEachGroup(nullptr, [](CellGroup& group) {
        group.WriteGeometryFile();
        return true;
    });
}

int32_t LightingManager::ReadGeometryAll()
{
    int32_t total = 0;
    ForEachGroup(nullptr, [&](CellGroup& group) {
        const int32_t read = group.ReadGeometryFile();
        // A group that fails counts as 0 and does not stop the walk, so results of 40, -1 and 60
        // give 100.
        total += read >= 0 ? read : 0;
        return true;
    });
    return total;
}

LightingManager* CreateLightingManager()
{
    LightingManager* manager = LightingManager::Create();
    RegisterLightingDebugFlags();
    return manager;
}

void DestroyLightingManager()
{
    LightingManager::Destroy();
}

void RegisterLightingDebugFlags()
{
    DebugFlags::Register(kDebugEngineLighting, DebugFlags::CoreGroup(kDebugEngineLighting));
}

} // namespace vyk
