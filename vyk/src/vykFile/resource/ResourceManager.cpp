/*
 * Turns a resource type and name into the path of a file below the data root, and a path back into
 * a name. RelativePath cleans the name and adds the type's directory and extension; ResolvePath
 * then looks that path up in a tree of overrides and puts locale and platform folders before the
 * file name. The tree is read once, on the first request that needs it, and its flags are laid out
 * by the locale list, so the root and the locales have to be set before then. Option functions
 * fill both from the program's settings.
 */
#include "vykFile/resource/ResourceManager.h"

#include "vykFile/fs/FileSystem.h"
#include "vykFile/fs/FindFiles.h"
#include "vykFile/resource/EtpFileNames.h"
#include "vykSys/chars/CharClass.h"
#include "vykSys/debug/Options.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/text/PathName.h"
#include "vykSys/text/StringArray.h"

#include <cstring>

namespace vyk {

// One path component of the override file. Children are kept in file order and a lookup takes the
// first of a name. The flags, one byte per (locale, platform), are made on the first flag set.
struct OverrideNode {
    static void* operator new(size_t size) { return Alloc(size, AllocKind::VykSys); }
    static void operator delete(void* block) { Free(block); }

    Symbol name;
    OverrideNode* firstChild = nullptr;
    OverrideNode* lastChild = nullptr;
    OverrideNode* nextSibling = nullptr;
    uint8_t* flags = nullptr; // [locale * kPlatformCount + platform], flagCount bytes
    int32_t flagCount = 0;

    bool HasFlag(int32_t platform, int32_t locale) const
    {
        // Flags run locale by locale: with four platforms, locale 2 and platform 1 give index 9.
        // The bounds test also covers a node without flags, whose count is 0.
        int32_t index = locale * kPlatformCount + platform;
        return index < flagCount && flags[index] != 0;
    }
};

namespace {

const char* const kPlatformNames[kPlatformCount] = {"", "pc", "ps2", "xbox"};

// The type table as the manager starts with it. A platform entry that is null is unset; an empty one
// is set, so that the type's files for that platform live in the platform's folder.
struct TypeInit {
    const char* directory;
    const char* extension;
    // Indexed by platform - 1, as kPlatformNone has no entry here.
    const char* platformExtensions[kPlatformCount - 1]; // pc, ps2, xbox
};

// Rows stand in the order of the ResourceType values, since the constructor picks them by type: a
// row out of place gives a type another type's files.
const TypeInit kTypeTable[kResourceTypeCount] = {
    {"resources/levels/", ".chn", {}},
    {"resources/levels/", ".cht", {}},
    {"resources/levels/", ".rgn", {}},
    {"resources/models/", ".chn", {}},
    {"assets/textures/", ".tga", {nullptr, ".raw", nullptr}},
    {"resources/animations/", ".ani", {}},
    {"assets/etypes/", ".aniscr", {}},
    {"resources/animations/", ".san", {}},
    {"assets/sounds/", ".snd", {}},
    {"resources/sounds/", ".lip", {}},
    {"assets/etypes/", ".etp", {}},
    {"assets/etypes/", ".tun", {}},
    {"assets/etypes/", ".react", {}},
    {"resources/effects/", ".fx", {}},
    {"resources/sounds/", ".mus", {"", "", ""}},
    {"resources/levels/", ".geo", {}},
    {"resources/levels/", ".lit", {}},
    {"resources/levels/", ".slm", {}},
    {"resources/levels/", ".vtl", {}},
    {"resources/sounds/", ".spl", {"", "", ""}},
    {"resources/sounds/", ".str", {"", "", ""}},
    {"resources/levels/", ".cnv", {}},
    {"assets/fonts/", ".fnt", {}},
    {"assets/shaders/", ".xvu", {}},
    {"assets/xdata/", ".xda", {}},
    {"assets/texts/", ".txt", {}},
    {"resources/", ".avi", {"", ".pss", ""}},
};

constexpr const char* kInvalidOverrideFile =
    "Invalid locale/platform override file.\nSet 'BuildOverrideFile' to 1 in the registry, and run windows "
    "build\nto generate a new one.";

// Backslashes become '/', a '/' ends the text, one leading '/' goes and letters are lower-cased; an
// empty text stays empty.
String NormalizedDirectory(String text)
{
    if (text.IsEmpty())
        return text;
    text.ReplaceChar('\\', '/');
    if (text[text.Length() - 1] != '/')
        text.AppendCText("/");
    // Comes after the ending '/' is in place: '/' alone becomes empty, and '\Data\Art' ends as
    // 'data/art/'.
    if (text[0] == '/')
        text.Replace(0, 1, "", 0);
    text.ToLower();
    return text;
}

bool HasDriveLetter(const String& path)
{
    return path.Length() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':';
}

bool IsAbsoluteName(const String& name)
{
    // Wider than HasDriveLetter: whatever character stands before the ':' makes the name absolute.
    return !name.IsEmpty() && (name[0] == '/' || (name.Length() >= 2 && name[1] == ':'));
}

bool ClimbsOut(const String& name)
{
    // Compares whole components, so 'a/../b' climbs out while 'a/x..y/b' does not. The name must
    // use '/' by now, as backslashes are not split at.
    StringArray components;
    components.SplitAt(name, String::FromText("/"));
    for (const String& component : components) {
        if (component == "..")
            return true;
    }
    return false;
}

// The index of the text in the list, appended when missing.
int32_t IndexOf(Array<Symbol>& list, const String& text)
{
    // Type entries keep these positions, so the lists may grow but must not lose or reorder texts.
    for (int32_t i = 0; i < list.Count(); ++i) {
        if (text == list[i].CText())
            return i;
    }
    list.Add(Symbol::FromString(text));
    return list.Count() - 1;
}

bool StartsWith(const String& text, const char* prefix)
{
    size_t length = strlen(prefix);
    return length <= text.Length() && memcmp(text.CText(), prefix, length) == 0;
}

void CutAtExtension(String& path)
{
    // Looking for the last '/' or '.' together keeps a dot in a folder name from passing for an
    // extension: 'a.b/c' stays whole, 'a/c.tga' becomes 'a/c'.
    uint32_t dot = path.FindLastOfCText("/.", path.Length());
    if (dot != String::kNotFound && path[dot] == '.')
        path.Resize(dot, ' ');
}

void SetFlag(OverrideNode* node, int32_t index, int32_t flagCount)
{
    // Made only for the first '1' of a path, so a node whose flags are all '0' carries no array.
    if (!node->flags) {
        node->flags = static_cast<uint8_t*>(Alloc(size_t(flagCount), AllocKind::VykSys));
        memset(node->flags, 0, size_t(flagCount));
        node->flagCount = flagCount;
    }
    node->flags[index] = 1;
}

// Frees a tree of any depth without recursion: a node's children are spliced into the sibling chain
// right after it before it goes, so the walk needs no stack.
void FreeNodes(OverrideNode* node)
{
    while (node) {
        if (node->firstChild) {
            // For a node A with children B and C and a next sibling D, the chain becomes A, B, C,
            // D. The last child's link is still null at this point, so nothing is lost by setting
            // it.
            node->lastChild->nextSibling = node->nextSibling;
            node->nextSibling = node->firstChild;
        }
        OverrideNode* next = node->nextSibling;
        Free(node->flags);
        delete node;
        node = next;
    }
}

// The folders of a path of the override file: its separators.
size_t FolderCount(const char* begin, const char* end)
{
    size_t count = 0;
    for (const char* c = begin; c < end; ++c)
        count += *c == '/';
    return count;
}

// Puts text in as a component just before the file name (the last component).
void InsertBeforeFile(StringArray& components, const Symbol& text)
{
    components.Insert(components.Count() - 1, String::FromSymbol(text));
}

} // namespace

void* ResourceManager::operator new(size_t size)
{
    return Alloc(size, AllocKind::VykSys);
}

void ResourceManager::operator delete(void* block)
{
    Free(block);
}

ResourceManager::ResourceManager(const char* root)
    : m_drive(String::FromText("/")), m_root(String::FromText("/")), m_locales(AllocKind::VykSys),
      m_rootNames(AllocKind::VykSys), m_subdirectoryNames(AllocKind::VykSys)
{
    // Goes in before the others: index 0 means the default locale wherever locales are counted,
    // and loops over the added ones start at 1.
    m_locales.Add(Symbol::FromText("default"));
    for (int32_t p = 0; p < kPlatformCount; ++p)
        m_platformNames[p] = Symbol::FromText(kPlatformNames[p]);
    for (ResourceType type = 0; type < kResourceTypeCount; ++type) {
        const TypeInit& init = kTypeTable[type];
        SetTypeDirectory(type, Symbol::FromText(init.directory));
        SetTypeExtension(type, Symbol::FromText(init.extension));
        for (int32_t p = kPlatformPc; p < kPlatformCount; ++p) {
            // Null entries are passed over, because SetPlatformExtension marks the platform as set
            // even when the extension is empty.
            if (init.platformExtensions[p - 1])
                SetPlatformExtension(type, p, Symbol::FromText(init.platformExtensions[p - 1]));
        }
    }
    if (root)
        SetRoot(String::FromText(root));
}

ResourceManager::~ResourceManager()
{
    // The tree owns the nodes; m_overrideChildren only points at them.
    FreeNodes(m_overrides);
}

void ResourceManager::SetRoot(const String& path)
{
    String directory = path;
    // 'C:/Game/Data' is split into the drive 'c:/' and the directory 'game/data/'. Without a drive
    // letter the drive set earlier stays.
    if (HasDriveLetter(path)) {
        m_drive = NormalizedDirectory(String::Substring(path, 0, 2));
        directory = String::Substring(path, 2, path.Length());
    }
    m_directory = NormalizedDirectory(directory);
    UpdateRoot();
}

void ResourceManager::SetDrive(const String& path)
{
    m_drive = NormalizedDirectory(path);
    // A host folder stays absolute: its leading '/' is the drive.
    if (!path.IsEmpty() && (path[0] == '/' || path[0] == '\\'))
        m_drive = String::FromText("/") + m_drive;
    // Normalizing leaves an empty path empty, and the root needs some drive in front. A host
    // folder such as '/mnt' is already '/mnt/' here.
    if (m_drive.IsEmpty())
        m_drive = String::FromText("/");
    UpdateRoot();
}

bool ResourceManager::CheckType(const char* method, ResourceType type) const
{
    if (type >= 0 && type < kResourceTypeCount)
        return true;
    DebugPrint("ResourceManager::%s: no resource type %d\n", method, type);
    return false;
}

void ResourceManager::SetTypeDirectory(ResourceType type, const Symbol& directory)
{
    if (!CheckType("SetTypeDirectory", type))
        return;
    TypeEntry& entry = m_types[type];
    String text = NormalizedDirectory(String::FromSymbol(directory));
    uint32_t slash = text.FindFirstOfCText("/", 0);
    // Normalized text ends in '/', so only an empty directory gets here; -1 marks both parts as
    // absent.
    if (slash == String::kNotFound) {
        entry.rootIndex = entry.subdirectoryIndex = -1;
        return;
    }
    // Cut at the first '/': 'assets/textures/' gives the root name 'assets' and the subdirectory
    // 'textures/'. 'resources/' leaves an empty rest, stored as -1.
    String rootName = String::Substring(text, 0, slash);
    String subdirectory = String::Substring(text, slash + 1, text.Length());
    entry.rootIndex = rootName.IsEmpty() ? -1 : IndexOf(m_rootNames, rootName);
    entry.subdirectoryIndex = subdirectory.IsEmpty() ? -1 : IndexOf(m_subdirectoryNames, subdirectory);
}

void ResourceManager::SetTypeExtension(ResourceType type, const Symbol& extension)
{
    if (CheckType("SetTypeExtension", type))
        m_types[type].extensions[kPlatformNone] = extension;
}

void ResourceManager::SetPlatformExtension(ResourceType type, int32_t platform, const Symbol& extension)
{
    if (!CheckType("SetPlatformExtension", type))
        return;
    if (platform < 0 || platform >= kPlatformCount) {
        DebugPrint("ResourceManager::SetPlatformExtension: no platform %d\n", platform);
        return;
    }
    m_types[type].extensions[platform] = extension;
    // The bit, not the text, tells that the platform is set, so an empty extension counts too.
    m_types[type].platformMask |= 1u << platform;
}

String ResourceManager::GetTypeDirectory(ResourceType type) const
{
    String directory;
    if (!CheckType("GetTypeDirectory", type))
        return directory;
    const TypeEntry& entry = m_types[type];
    // The root name is stored without its '/' and the subdirectory with it, so only the first
    // needs one added.
    if (entry.rootIndex != -1)
        directory = m_rootNames[entry.rootIndex] + "/";
    if (entry.subdirectoryIndex != -1)
        directory += String::FromSymbol(m_subdirectoryNames[entry.subdirectoryIndex]);
    return directory;
}

Symbol ResourceManager::GetTypeExtension(ResourceType type) const
{
    if (!CheckType("GetTypeExtension", type))
        return Symbol();
    const TypeEntry& entry = m_types[type];
    // The pc extension wins when there is one, in keeping with ResolvePath, which takes pc when no
    // platform is given.
    return entry.extensions[kPlatformPc].IsEmpty() ? entry.extensions[kPlatformNone] : entry.extensions[kPlatformPc];
}

void ResourceManager::AddLocale(const Symbol& locale)
{
    // Each locale adds a block of flags to every line expected in the override file and a part to
    // that file's name. Once the overrides are read, a new locale has no flags in them.
    m_locales.Add(locale);
}

bool ResourceManager::SetCurrentLocale(const Symbol& locale)
{
    for (int32_t i = 0; i < m_locales.Count(); ++i) {
        if (m_locales[i] == locale) {
            m_currentLocale = i;
            return true;
        }
    }
    return false;
}

// Gives the path below the data root, without variant folders, or an empty text for a refused
// name. 'Hero' of a type kept in 'resources/models/' with '.chn' becomes
// 'resources/models/hero/hero.chn'.
String ResourceManager::RelativePath(ResourceType type, const String& name)
{
    if (!CheckType("RelativePath", type))
        return String();
    // ResolvePath and ListVariants count on this call: they search the tree afterwards without
    // loading it themselves.
    LoadOverrides();

    if (name.IsEmpty()) {
        DebugPrint("ResourceManager::RelativePath: empty resource name of type %d\n", type);
        return String();
    }
    String path = name;
    path.ReplaceChar('\\', '/');
    path.ToLower();
    // '$x/y.tga' and '$/x/y.tga' both lead to 'x/y.tga' directly below the root.
    bool belowRoot = !path.IsEmpty() && path[0] == '$';
    if (belowRoot) {
        // A path below the root itself, with no type directory.
        path.Replace(0, path.Length() > 1 && path[1] == '/' ? 2 : 1, "", 0);
    } else if (path.FindFirstOfCText("/", 0) == String::kNotFound) {
        // These files need not lie in a folder of their own name, so the registry made from the
        // list file gives the path for a bare name.
        if (type == kResourceEntityTemplate || type == kResourceTuneData)
            path = EtpFileNames::Lookup(path);
        else
            path = path + "/" + path; // a resource lives in a directory of its own name
    }
    // Names come from data files: they may only lead to files below the data root.
    if (IsAbsoluteName(path) || ClimbsOut(path)) {
        DebugPrint("ResourceManager::RelativePath: refused resource name '%s' ('%s'): it %s\n", name.CText(),
                   path.CText(), IsAbsoluteName(path) ? "is absolute" : "climbs out of the data root");
        return String();
    }
    // Put in front only after the checks above, since it would hide a leading '/' or a drive
    // letter.
    if (!belowRoot)
        path = GetTypeDirectory(type) + path;
    // An extension in the name gives way to the type's general one: the texture 'x/y.bmp' becomes
    // 'assets/textures/x/y.tga'. ResolvePath swaps in a platform's extension later.
    CutAtExtension(path);
    path += String::FromSymbol(m_types[type].extensions[kPlatformNone]);
    return path;
}

OverrideNode* ResourceManager::FindChild(const OverrideNode* parent, const Symbol& name) const
{
    // The key pairs the parent's address with the symbol index of the name, so no walk over the
    // siblings is needed. Nodes must therefore stay at their address while the map is in use.
    return m_overrideChildren.FindValue(ChildKey{reinterpret_cast<uintptr_t>(parent), name.Index()});
}

OverrideNode* ResourceManager::FindChild(const OverrideNode* parent, const String& name) const
{
    // Nodes are named by symbols: a name no symbol can hold (one with a NUL in it, or one that the full
    // symbol table has no room for) is in no node.
    if (strlen(name.CText()) != name.Length())
        return nullptr;
    Symbol symbol = Symbol::FromString(name);
    if (symbol.IsEmpty() && !name.IsEmpty())
        return nullptr;
    return FindChild(parent, symbol);
}

OverrideNode* ResourceManager::AppendChild(OverrideNode* parent, const Symbol& name)
{
    OverrideNode* child = new OverrideNode;
    child->name = name;
    // The sibling chain is what FreeNodes walks and the map below is what lookups use, so a new
    // child has to enter both.
    if (parent->lastChild)
        parent->lastChild->nextSibling = child;
    else
        parent->firstChild = child;
    parent->lastChild = child;
    m_overrideChildren.Insert(ChildKey{reinterpret_cast<uintptr_t>(parent), name.Index()}, child);
    return child;
}

// The nodes of the previous line's path are in chain; the prefix that this path shares with it is
// taken from there, which suits sorted files. The last component always gets a node of its own.
OverrideNode* ResourceManager::AddOverridePath(const StringArray& components, Array<OverrideNode*>& chain)
{
    int32_t last = components.Count() - 1;
    int32_t shared = 0;
    // After 'a/b/f1', the path 'a/b/f2' stops at 2: the nodes of a and b are used again and f1
    // leaves the chain. The limit 'last' keeps the file component out, even when a path is
    // repeated.
    while (shared < chain.Count() && shared < last && components[shared] == chain[shared]->name.CText())
        ++shared;
    while (chain.Count() > shared)
        chain.RemoveLast();
    OverrideNode* parent = shared > 0 ? chain[shared - 1] : m_overrides;
    for (int32_t i = shared; i < last; ++i) {
        Symbol name = Symbol::FromString(components[i]);
        // A folder met earlier, though not on the previous line, is found here, so an unsorted
        // file still gets one node for each folder.
        OverrideNode* child = FindChild(parent, name);
        parent = child ? child : AppendChild(parent, name);
        chain.Add(parent);
    }
    OverrideNode* leaf = AppendChild(parent, Symbol::FromString(components[last]));
    chain.Add(leaf);
    return leaf;
}

const OverrideNode* ResourceManager::FindNode(const StringArray& components) const
{
    // The root node stands for the data root and uses up no component. The walk ends with null
    // when there is no tree or a component has no node.
    const OverrideNode* node = m_overrides;
    for (int32_t i = 0; node && i < components.Count(); ++i)
        node = FindChild(node, components[i]);
    return node;
}

ResourceManager::Variant ResourceManager::InsertVariantDirectories(const OverrideNode* node, StringArray& components,
                                                                   int32_t platform, int32_t locale) const
{
    if (!node)
        return Variant::kNone;
    // The tests run from the closest match outwards: locale and platform together, then the locale
    // for no particular platform, then the platform in the default locale. Each insertion lands
    // right before the file, so the later one is the inner folder: 'a/f.tga' for ps2 and fr
    // becomes 'a/ps2/fr/f.tga'.
    if (node->HasFlag(platform, locale)) {
        InsertBeforeFile(components, m_platformNames[platform]);
        InsertBeforeFile(components, m_locales[locale]);
        return Variant::kWithPlatform;
    }
    if (locale > 0 && node->HasFlag(kPlatformNone, locale)) {
        InsertBeforeFile(components, m_locales[locale]);
        return Variant::kLocaleOnly;
    }
    if (node->HasFlag(platform, 0)) {
        InsertBeforeFile(components, m_platformNames[platform]);
        return Variant::kWithPlatform;
    }
    return Variant::kNone;
}

bool ResourceManager::AddVariantDirectories(StringArray& components, int32_t platform, int32_t locale)
{
    // Platform and locale are taken as given here, whereas ResolvePath first replaces
    // kPlatformNone and locale 0.
    if (platform < 0 || platform >= kPlatformCount || locale < 0 || locale >= m_locales.Count())
        return false;
    // Needed because this method does not go through RelativePath, which loads the tree for the
    // others.
    LoadOverrides();
    return InsertVariantDirectories(FindNode(components), components, platform, locale) != Variant::kNone;
}

String ResourceManager::ResolvePath(ResourceType type, const String& name, int32_t platform, int32_t locale)
{
    if (platform == kPlatformNone)
        platform = kPlatformPc;
    // Locale 0 means the current locale, so the default one cannot be asked for by index while
    // another is current; its platform variant is still tried as a fallback.
    if (locale == 0)
        locale = m_currentLocale;
    if (platform < 0 || platform >= kPlatformCount || locale < 0 || locale >= m_locales.Count()) {
        DebugPrint("ResourceManager::ResolvePath: no platform %d or locale %d for '%s'\n", platform, locale,
                   name.CText());
        return String();
    }
    String relative = RelativePath(type, name);
    if (relative.IsEmpty())
        return relative;

    // The tree is searched with the general extension still on the path, so the platform's
    // extension may go in only after the lookup.
    StringArray components;
    components.SplitAt(relative, String::FromText("/"));
    // The platform folder comes last, unless the variant found has one already.
    Variant variant = InsertVariantDirectories(FindNode(components), components, platform, locale);
    if (variant != Variant::kWithPlatform && HasPlatformDirectory(type, platform))
        InsertBeforeFile(components, m_platformNames[platform]);
    String path = components.Join(0, components.Count(), '/');

    // An empty one leaves the general extension in place. For a ps2 texture '.tga' gives way to
    // '.raw'.
    const Symbol& extension = m_types[type].extensions[platform];
    if (!extension.IsEmpty()) {
        uint32_t dot = path.FindLastOfCText("/.", path.Length());
        if (dot != String::kNotFound && path[dot] == '.')
            path.Resize(dot, ' ');
        path += String::FromSymbol(extension);
    }
    return m_root + path;
}

void ResourceManager::ListVariants(Array<Symbol>& out, ResourceType type, const String& name, int32_t platform)
{
    if (platform == kPlatformNone)
        platform = kPlatformPc;
    if (platform < 0 || platform >= kPlatformCount)
        return;
    String relative = RelativePath(type, name);
    if (relative.IsEmpty() || m_locales.Count() <= 1)
        return;
    StringArray components;
    components.SplitAt(relative, String::FromText("/"));
    const OverrideNode* node = FindNode(components);
    if (!node)
        return;
    // Starts after the default locale. A locale is listed once, whether the flag for the platform,
    // the one for no platform or both are set.
    for (int32_t i = 1; i < m_locales.Count(); ++i) {
        if (node->HasFlag(platform, i) || node->HasFlag(kPlatformNone, i))
            out.Add(m_locales[i]);
    }
}

// Takes off the drive, the data directory, the root name, the subdirectory and the extension, in
// that order and each only when present. Below the directory 'data/',
// 'c:/data/assets/textures/x/y.tga' becomes 'x/y'. Locale and platform folders stay in the name.
String ResourceManager::PathToResourceName(const String& path) const
{
    String name = path;
    name.ReplaceChar('\\', '/');
    if (name.Length() >= 2 && name[1] == ':')
        name.Replace(0, 2, "", 0);
    if (!m_directory.IsEmpty()) {
        uint32_t at = name.FindText(m_directory.CText(), m_directory.Length(), 0);
        // Cuts from the start to the end of the match, so whatever stood before the data directory
        // goes with it: '/old/data/x' leaves 'x'.
        if (at != String::kNotFound)
            name.Replace(0, at + m_directory.Length(), "", 0);
    }
    // Root names are stored in lower case and compared byte by byte, so a path with capitals there
    // keeps its prefix; CanonicalResourceName folds the case first.
    for (const Symbol& rootName : m_rootNames) {
        String prefix = rootName + "/";
        if (!StartsWith(name, prefix.CText()))
            continue;
        name.Replace(0, prefix.Length(), "", 0);
        for (const Symbol& subdirectory : m_subdirectoryNames) {
            // The list is shared by the types of all root names; the first entry that fits is cut
            // and the search ends.
            if (StartsWith(name, subdirectory.CText())) {
                name.Replace(0, static_cast<uint32_t>(strlen(subdirectory.CText())), "", 0);
                break;
            }
        }
        // One root name at most is cut, so a folder below it that is named like another root
        // stays.
        break;
    }
    CutAtExtension(name);
    return name;
}

// With fr and de added the file is 'fr_de.dir', and with no added locale 'default.dir'. The order
// of adding is part of the name, just as it decides the order of the flags on each line.
String ResourceManager::OverrideFilePath() const
{
    String path = m_root;
    if (m_locales.Count() <= 1) {
        path += String::FromSymbol(m_locales[0]);
    } else {
        for (int32_t i = 1; i < m_locales.Count(); ++i) {
            if (i > 1)
                path.AppendCText("_");
            path += String::FromSymbol(m_locales[i]);
        }
    }
    path.AppendCText(".dir");
    return path;
}

void ResourceManager::MakeOverrideRoot()
{
    m_overrides = new OverrideNode;
    m_overrides->name = Symbol::FromString(m_root);
}

void ResourceManager::LoadOverrides()
{
    if (m_overrides)
        return;
    // Made before the file is read, because the root node also marks the load as done: a missing
    // file is not looked for again on every path request.
    MakeOverrideRoot();
    FileSystem* fileSystem = FileSystem::Default();
    if (!m_loadOverrideFile || !fileSystem)
        return;
    // A missing file means that no resource has variants.
    Array<uint8_t> text(AllocKind::VykSys);
    if (fileSystem->ReadFile(OverrideFilePath(), text))
        ParseOverrides(reinterpret_cast<const char*>(text.begin()), size_t(text.Count()));
}

// A line is a path, a ':' and one digit for each platform within each locale. With the locales
// default and fr that makes 8 digits: 'a/f.tga:00000010' sets index 6, which is fr on ps2.
void ResourceManager::ParseOverrides(const char* text, size_t length)
{
    // A call may come before any path request; the root made here then keeps LoadOverrides from
    // reading the file on top of this text.
    if (!m_overrides)
        MakeOverrideRoot();
    const int32_t flagCount = m_locales.Count() * kPlatformCount;
    Array<OverrideNode*> chain(AllocKind::VykSys);
    size_t position = 0;
    for (int32_t line = 1; position < length; ++line) {
        size_t colon = position;
        while (colon < length && text[colon] != ':' && text[colon] != '\n')
            ++colon;
        // The scan also stops at a line's end, so a line without ':' cannot take the colon of the
        // next one. Such a line, an empty one included, ends the reading, and what came before it
        // is kept.
        if (colon == length || text[colon] != ':')
            return;
        if (FolderCount(text + position, text + colon) > size_t(kMaxOverrideFolders)) {
            DebugPrint("ResourceManager::ParseOverrides: '%s' line %d: a path of more than %d folders is refused\n",
                       OverrideFilePath().CText(), line, kMaxOverrideFolders);
            // Skips the whole line without touching the chain, which goes on describing the last
            // accepted path.
            while (position < length && text[position] != '\n')
                ++position;
            ++position;
            continue;
        }
        StringArray components;
        components.SplitAt(String::FromRange(text + position, text + colon), String::FromText("/"));
        OverrideNode* leaf = AddOverridePath(components, chain);

        // The colon lies inside the text, so this is at most the length and the subtraction below
        // cannot wrap.
        position = colon + 1;
        // A line cut short by the end of the text has flags missing: the file is damaged.
        if (length - position < size_t(flagCount)) {
            DebugPrint("%s\n", kInvalidOverrideFile);
            return;
        }
        for (int32_t i = 0; i < flagCount; ++i) {
            char flag = text[position + size_t(i)];
            if (flag == '1') {
                // The full count goes along because the first flag set on a node sizes its array.
                SetFlag(leaf, i, flagCount);
            } else if (flag != '0') {
                DebugPrint("%s\n", kInvalidOverrideFile);
                // Reading ends, but the nodes and flags taken so far stay in the tree.
                return;
            }
        }
        position += size_t(flagCount);
        // Passes over what follows the flags, such as a '\r'.
        while (position < length && text[position] != '\n')
            ++position;
        // Steps over the '\n'. At the end of the text this gives length + 1, which ends the loop
        // just as well.
        ++position;
    }
}

void ResourceManager::SetRootFromOptions()
{
    SetRoot(Args::GetString("basePath", Args::EmptyString));
    // Comes second, so the Volume option has the last word over a drive letter in basePath; an
    // empty one gives '/'.
    SetDrive(Args::GetString("Volume", Args::EmptyString));
}

void ResourceManager::AddLocalesFromOptions(const Array<Symbol>& gameLocales)
{
    String localeSet = Args::GetString("LocaleSet", Args::EmptyString);
    localeSet.ToLower();
    StringArray pieces;
    Tokenize(localeSet, pieces, "/\\,;");
    // No pieces, or an empty first one, means the game's own locales. Otherwise the option
    // replaces that list entirely, and later empty pieces are skipped.
    if (pieces.IsEmpty() || pieces[0].IsEmpty()) {
        for (const Symbol& locale : gameLocales)
            AddLocale(locale);
        return;
    }
    for (const String& piece : pieces) {
        if (!piece.IsEmpty())
            AddLocale(Symbol::FromString(piece));
    }
}

String ResourceManager::LocaleOption()
{
    String locale = Args::GetString("Locale", Args::EmptyString);
    locale.ToLower();
    return locale;
}

String ResourceManager::DataPathFromOptions()
{
    // Joins the raw options with no separator added or changed: 'C:' and '\Game' give 'c:\game'.
    String path = Args::GetString("Volume", Args::EmptyString) + Args::GetString("basePath", Args::EmptyString);
    path.ToLower();
    return path;
}

// Brings the spellings of one resource together, as the reverse of RelativePath doubling a bare
// name. With a manager in place, 'assets/textures/Hero/Hero.tga' and 'hero' both end as 'hero'.
void CanonicalResourceName(String& name)
{
    name.ReplaceChar('\\', '/');
    name.ToLower();
    if (ResourceManager* manager = ResourceManager::Instance())
        name = manager->PathToResourceName(name);
    // "x/x": a resource in the directory of its own name is called by its name alone.
    uint32_t slash = name.FindFirstOfCText("/", 1);
    // In 'hero/hero' the slash is at 4 with 4 equal characters after it, so the name is cut to
    // 'hero'. Only the first '/' past the start is tried, so 'a/b/a/b' stays whole.
    if (slash != String::kNotFound && name.Length() - slash - 1 == slash
        && memcmp(name.CText(), name.CText() + slash + 1, slash) == 0)
        name.Resize(slash, ' ');
}

namespace ResourceName {

void Canonicalize(Symbol& name)
{
    String text = String::FromSymbol(name);
    CanonicalResourceName(text);
    name = Symbol::FromString(text);
}

} // namespace ResourceName

bool ListResourceFiles(ResourceType type, Array<PathName>& files)
{
    const ResourceManager* manager = ResourceManager::Instance();
    if (!manager) {
        DebugPrint("ListResourceFiles: no resource manager to list the files of type %d\n", type);
        return false;
    }
    if (type < 0 || type >= kResourceTypeCount) {
        DebugPrint("ListResourceFiles: no resource type %d\n", type);
        return false;
    }
    String pattern = manager->GetRootPath() + manager->GetTypeDirectory(type) + "*"
                     + String::FromSymbol(manager->GetTypeExtension(type));
    PathName parsed;
    parsed.Parse(pattern);
    FindFiles(files, parsed);
    // True tells that the search was made, not that it found a file.
    return true;
}

} // namespace vyk
