#pragma once

#include "vykFile/resource/EtpFileNames.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/Map.h"
#include "vykSys/memory/Service.h"
#include "vykSys/text/String.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>

class PathName;
class StringArray;

namespace vyk {

// A kind of resource; each has a directory below the data root and a file extension.
using ResourceType = int32_t;

enum : ResourceType {
    kResourceCellGroup = 0,
    kResourceLevelText = 1,
    kResourceRegion = 2,
    kResourceModel = 3,
    kResourceTexture = 4,
    kResourceAnimation = 5,
    kResourceAnimationScript = 6,
    kResourceStreamedAnimation = 7,
    kResourceSound = 8,
    kResourceLipSync = 9,
    kResourceEntityTemplate = 10,
    kResourceTuneData = 11,
    kResourceReactRules = 12,
    kResourceEffect = 13,
    kResourceMusic = 14,
    kResourceLightmapGeometry = 15,
    kResourceLightSettings = 16,
    kResourceStaticLighting = 17,
    kResourceVertexLighting = 18,
    kResourceSample = 19,
    kResourceAudioStream = 20,
    kResourceVoicePhrases = 21,
    kResourceFont = 22,
    kResourceShader = 23,
    kResourceXData = 24,
    kResourceStringTable = 25,
    kResourceVideo = 26,
    kResourceTypeCount = 27,
};

// Platform 0 stands for the files all platforms share; it has the empty name.
enum : int32_t { kPlatformNone = 0, kPlatformPc = 1, kPlatformPs2 = 2, kPlatformXbox = 3, kPlatformCount = 4 };

struct OverrideNode;

// The one place that knows where resources live: the directory and extensions of every resource type,
// the data root, the locales with the current one, and the override tree, which records which platform
// and locale variants of each source file exist (read once, from a generated file, on the first path
// asked for). Resource names are lower-cased, use '/' and must stay below the data root: absolute names
// and names that climb with ".." are refused. Main thread only.
class ResourceManager : public Service<ResourceManager, AllocKind::VykSys, "ResourceManager"> {
public:
    // With a root, SetRoot(root); without one, drive and root are "/".
    explicit ResourceManager(const char* root = nullptr);
    ~ResourceManager();
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* block);


    // A drive letter and colon at the start become the drive (else the drive set before is kept);
    // the rest becomes the directory. Both are normalised: '/' separators, lower case, a trailing '/'.
    void SetRoot(const String& path);
    // The drive: a drive letter and colon, or on this platform a host folder ("/" when empty).
    void SetDrive(const String& path);
    // Drive followed by directory; every relative path is appended to it.
    const String& GetRootPath() const { return m_root; }
    const String& GetDrive() const { return m_drive; }
    const String& GetDirectory() const { return m_directory; }

    void SetTypeDirectory(ResourceType type, const Symbol& directory);
    // Sets the default extension (platform entry 0).
    void SetTypeExtension(ResourceType type, const Symbol& extension);
    // Sets a platform's extension and marks that the type's files for the platform live in a
    // subdirectory named after it, even when the extension is empty.
    void SetPlatformExtension(ResourceType type, int32_t platform, const Symbol& extension);
    String GetTypeDirectory(ResourceType type) const;
    // The pc extension when there is one, else the default extension.
    Symbol GetTypeExtension(ResourceType type) const;
    const Symbol& GetPlatformName(int32_t platform) const { return m_platformNames[platform]; }

    void SetLoadOverrideFile(bool load) { m_loadOverrideFile = load; }
    // Appends a locale; duplicates are not looked for. Index 0 is always "default".
    void AddLocale(const Symbol& locale);
    // False, with nothing changed, for a locale that is not listed.
    bool SetCurrentLocale(const Symbol& locale);
    const Symbol& GetCurrentLocale() const { return m_locales[m_currentLocale]; }
    int32_t GetCurrentLocaleIndex() const { return m_currentLocale; }
    const Array<Symbol>& GetLocales() const { return m_locales; }

    // The path of a resource relative to the root, with the type's default extension; empty (with a
    // message) for a refused name or an unknown type.
    String RelativePath(ResourceType type, const String& name);
    // The full path of the variant of a resource that exists for the platform and locale. Platform 0
    // means pc, locale 0 the current locale. Empty (with a message) for a refused name or a bad argument.
    String ResolvePath(ResourceType type, const String& name, int32_t platform = 0, int32_t locale = 0);
    // Appends the locales (never "default") for which a variant of the resource exists on the platform
    // (0 means pc), either its own or one shared by all platforms.
    void ListVariants(Array<Symbol>& out, ResourceType type, const String& name, int32_t platform = 0);
    // Inserts into a path split at '/' the platform and locale directories of the variant that exists;
    // false, with the path unchanged, when none does.
    bool AddVariantDirectories(StringArray& components, int32_t platform, int32_t locale);
    // A file path back to a resource name: drive, root directory, type directory and extension go.
    String PathToResourceName(const String& path) const;

    // The override file: the root, the locales from index 1 on joined with '_' ("default" when there is
    // no other locale), and ".dir".
    String OverrideFilePath() const;
    // Builds the override tree, when it has not been built yet, from the override file read through the
    // default file system (unless told not to load it). Called by the first path request; a missing
    // file leaves a tree without entries.
    void LoadOverrides();
    // Adds the entries of an override file's text to the tree (made when there is none yet, without
    // reading the file). Parsing stops at a line without ':' and, with a message, at
    // flags that are not '0' or '1' or that the text ends in; the entries read so far stay. A path of
    // more than kMaxOverrideFolders folders is refused with a message naming the file and the line, and
    // the lines after it are read.
    void ParseOverrides(const char* text, size_t length);

    // No data tree comes near this depth; a deeper path can only be damage, and refusing it keeps every
    // walk of the tree short.
    static constexpr int32_t kMaxOverrideFolders = 256;

    // Root and drive from the options "basePath" and "Volume".
    void SetRootFromOptions();
    // The locales of the option "LocaleSet" (split at '/', '\', ',' and ';', lower-cased) or, when its
    // first piece is empty, the game's own.
    void AddLocalesFromOptions(const Array<Symbol>& gameLocales);
    // The option "Locale", lower-cased; empty when it names none.
    static String LocaleOption();
    // The data path: the options "Volume" and "basePath" joined and lower-cased.
    static String DataPathFromOptions();

private:
    struct TypeEntry {
        int32_t rootIndex = -1;
        int32_t subdirectoryIndex = -1;
        Symbol extensions[kPlatformCount]; // [0] is the default extension
        uint32_t platformMask = 0;         // bit p: the files for platform p are in a folder named after it
    };

    bool CheckType(const char* method, ResourceType type) const;
    bool HasPlatformDirectory(ResourceType type, int32_t platform) const
    {
        return (m_types[type].platformMask & (1u << platform)) != 0;
    }
    void UpdateRoot() { m_root = m_drive + m_directory; }
    void MakeOverrideRoot();
    // The node of a relative path split at '/', or null.
    const OverrideNode* FindNode(const StringArray& components) const;
    // The first child of that name, or null.
    OverrideNode* FindChild(const OverrideNode* parent, const Symbol& name) const;
    OverrideNode* FindChild(const OverrideNode* parent, const String& name) const;
    // Appends a child and enters it in the index unless the parent has one of that name already.
    OverrideNode* AppendChild(OverrideNode* parent, const Symbol& name);
    // The leaf for a path of the override file (see ParseOverrides).
    OverrideNode* AddOverridePath(const StringArray& components, Array<OverrideNode*>& chain);
    // Which directories the variant that exists puts before the file name.
    enum class Variant { kNone, kLocaleOnly, kWithPlatform };
    // Inserts the directories of the variant that exists for the platform and locale into the components.
    Variant InsertVariantDirectories(const OverrideNode* node, StringArray& components, int32_t platform,
                                  int32_t locale) const;

    String m_drive;
    String m_directory;
    String m_root;
    Array<Symbol> m_locales;
    int32_t m_currentLocale = 0;
    Symbol m_platformNames[kPlatformCount];
    TypeEntry m_types[kResourceTypeCount];
    OverrideNode* m_overrides = nullptr;
    // A child of the override tree by its parent and its name's symbol index: the index beside the
    // sibling lists, which keep the file's order. It holds the first child of each name, the one a
    // lookup takes, so that a file naming many folders is not read in time square to its size.
    struct ChildKey {
        uintptr_t parent;
        uint16_t name;
        friend auto operator<=>(const ChildKey&, const ChildKey&) = default;
    };
    Map<ChildKey, OverrideNode*> m_overrideChildren;
    bool m_loadOverrideFile = true;
    Array<Symbol> m_rootNames;
    Array<Symbol> m_subdirectoryNames; // each with its trailing '/'
};

// Makes the program's manager for the root and destroys it.
inline ResourceManager* CreateResourceManager(const char* root) { return ResourceManager::Create(root); }
// The template-name registry built from the manager's data root goes with it.
inline void DestroyResourceManager()
{
    ResourceManager::Destroy();
    EtpFileNames::Clear();
}

// The canonical form of a resource name, in place: '/' separators, lower case, the path parts of the
// program's manager dropped (PathToResourceName), and a name "x/x" shortened to "x".
void CanonicalResourceName(String& name);

namespace ResourceName {
void Canonicalize(Symbol& name);
}

// Appends to files every file of the type that the program's manager finds below its root: the files
// of the type's directory and of its subdirectories (those not starting with '.') whose names end with
// the type's extension, whatever their case. False, with a message, when there is no manager or no
// such type.
bool ListResourceFiles(ResourceType type, Array<PathName>& files);

} // namespace vyk
