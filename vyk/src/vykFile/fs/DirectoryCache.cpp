/*
 * Turns a path into the spelling that exists on disk by matching each part, whatever its case,
 * against kept lists of folder names. Resolve gets a folder's listing from Find, which loads it on
 * first use, and asks Lookup; only a miss goes on to Reload. The map owns its listings through raw
 * pointers, so whatever is taken out or replaced there must also be deleted.
 */
#include "vykFile/fs/DirectoryCache.h"

#include "platform/files/HostFiles.h"
#include "vykFile/fs/FileSystemManager.h"

namespace vyk {

namespace {

// Modification times move with a coarse clock; a listing made within this time of the folder's last
// change may have missed a change that left the time as it was.
constexpr int64_t kTimeGrainNanoseconds = 2000000000;

String Folded(const String& name)
{
    String lower = name;
    lower.ToLower();
    return lower;
}

// With an empty name, "data" and "data/" both give "data/", the prefix that Forget searches by.
String Join(const String& directory, const String& name)
{
    if (directory.IsEmpty())
        return name;
    if (directory[directory.Length() - 1] == '/')
        return directory + name;
    return directory + "/" + name;
}

} // namespace

DirectoryCache* DirectoryCache::Program()
{
    FileSystemManager* manager = FileSystemManager::Instance();
    return manager ? &manager->Directories() : nullptr;
}

void DirectoryCache::ForgetInProgram(const String& directory)
{
    if (DirectoryCache* listings = Program())
        listings->Forget(directory);
}

DirectoryCache::~DirectoryCache()
{
    Clear();
}

bool DirectoryCache::Resolve(const String& root, const Array<String>& parts, bool missingLastAllowed,
                             String* hostPath)
{
    String path = root;
    for (int32_t i = 0; i < parts.Count(); ++i) {
        const bool last = i + 1 == parts.Count();
        Listing* listing = Find(path);
        // An unreadable folder fails even with missingLastAllowed, which excuses only the last
        // name and not the folder it goes in.
        if (!listing)
            return false;
        String name;
        // Reload deletes the old listing and puts the new one in the same variable, so the second
        // Lookup searches the fresh names.
        if (!Lookup(listing, parts[i], &name) && !(Reload(path, listing) && Lookup(listing, parts[i], &name))) {
            if (!(last && missingLastAllowed))
                return false;
            name = parts[i];
        }
        path = Join(path, name);
    }
    *hostPath = path;
    return true;
}

void DirectoryCache::NoteAdded(const String& directory, const String& name)
{
    auto found = m_listings.Find(directory);
    if (found != m_listings.end())
        Add(found->second, name);
}

void DirectoryCache::Forget(const String& directory)
{
    auto own = m_listings.Find(directory);
    if (own != m_listings.end()) {
        delete own->second;
        m_listings.Erase(own);
    }
    // The folders below sort together from directory + '/', but not right after the folder itself: a
    // sibling such as "dir-x" or "dir.old" sorts in between.
    const String below = Join(directory, String());
    // Sorted keys keep the paths with this prefix in one run, so the loop can stop at the first
    // key without it.
    for (auto i = m_listings.LowerBound(below);
         i != m_listings.end() && i->first.CompareAt(0, below.Length(), below.CText()) == 0;) {
        delete i->second;
        i = m_listings.Erase(i);
    }
}

void DirectoryCache::Clear()
{
    for (auto& entry : m_listings)
        delete entry.second;
    m_listings.Clear();
}

DirectoryCache::Listing* DirectoryCache::Find(const String& directory)
{
    auto found = m_listings.Find(directory);
    if (found != m_listings.end())
        return found->second;
    Listing* listing = Load(directory);
    if (listing)
        m_listings.Insert(directory, listing);
    return listing;
}

DirectoryCache::Listing* DirectoryCache::Load(const String& directory)
{
    int64_t modified = 0;
    Array<String> names(AllocKind::VykFile);
    // The time is read before the names, so a change between the two leaves the older time in the
    // listing and the next miss notices it. The other order could pair a new time with old names.
    if (!HostFiles::ModificationTime(directory, &modified) || !HostFiles::ListDirectory(directory, names))
        return nullptr;
    Listing* listing = new (AllocKind::VykFile) Listing;
    listing->modified = modified;
    // A folder changed at 10 s and listed at 11.5 s is unsure, as 1.5 s is below the grain; listed
    // at 12 s it is not.
    listing->unsure = HostFiles::WallClockNanoseconds() - modified < kTimeGrainNanoseconds;
    for (const String& name : names)
        Add(listing, name);
    return listing;
}

bool DirectoryCache::Reload(const String& directory, Listing*& listing)
{
    int64_t modified = 0;
    if (!HostFiles::ModificationTime(directory, &modified))
        return false;
    if (modified == listing->modified && !listing->unsure)
        return false;
    Listing* fresh = Load(directory);
    if (!fresh)
        return false;
    // The old listing goes only after the fresh one has loaded, so a failed read leaves the map
    // and the caller's pointer valid.
    delete listing;
    listing = fresh;
    m_listings[directory] = fresh;
    return true;
}

void DirectoryCache::Add(Listing* listing, const String& name)
{
    if (!listing->names.Insert(name).second)
        return;
    // Of two names that differ only in case, the one that sorts first is kept, whichever was added
    // first.
    auto [entry, added] = listing->folded.Insert(Folded(name), name);
    if (!added && name < entry->second)
        entry->second = name;
}

bool DirectoryCache::Lookup(const Listing* listing, const String& part, String* name)
{
    if (listing->names.Contains(part)) {
        *name = part;
        return true;
    }
    auto found = listing->folded.Find(Folded(part));
    if (found == listing->folded.end())
        return false;
    *name = found->second;
    return true;
}

} // namespace vyk
