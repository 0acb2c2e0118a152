/*
 * Maps a name key to everything it stands for in a script type and its super types, using a 16-way
 * tree whose unchanged branches are shared between types. Build collects a type's own records,
 * sorts them by name, merges each name with the inherited entry and inserts the result, copying
 * only the nodes on the way. RootsOf makes missing indexes from the super types down, so a lookup
 * walks one tree and never the type chain. Nodes, entries and items all live in blocks that Clear
 * frees together, so pointers handed out end there.
 */
#include "vykScript/compiler/ScopeIndex.h"

#include "vykScript/runtime/ScriptType.h"
#include "vykScript/source/LookupSteps.h"
#include "vykSys/memory/Allocator.h"

#include <algorithm>
#include <new>

namespace vyk {

namespace {

// A name key is 16 bits, read 4 at a time from the top: four levels of 16 branches, the last holding
// entries.
constexpr int32_t kLevels = 4;
constexpr int32_t kBranches = 16;
constexpr uint32_t kBlockSize = 64 * 1024;
constexpr uint32_t kAlignment = alignof(std::max_align_t);

// Key 0x1A2F takes branches 1, 10, 2 and 15 on levels 0 to 3.
inline int32_t BranchOf(uint16_t key, int32_t level) { return (key >> (12 - 4 * level)) & (kBranches - 1); }

} // namespace

// A child is another node on the first three levels and a ScopeEntry on the last, hence the
// untyped pointers. The build number tells Own whether the node may still be changed.
struct ScopeIndex::Node {
    uint32_t build;
    const void* child[kBranches];
};

// The order holds the item kind in its top four bits and a running number below, so sorting by it
// gives kind first, then record order.
struct ScopeIndex::Pending {
    uint16_t key;
    uint32_t order;
    ScopeItem item;
};

ScopeIndex::ScopeIndex() : m_blocks(AllocKind::VykScript) {}

ScopeIndex::~ScopeIndex() { Clear(); }

// Blocks are freed without running destructors, so whatever is placed in them must need none.
void ScopeIndex::Clear()
{
    m_roots.Clear();
    for (void* block : m_blocks)
        Free(block);
    m_blocks.Clear();
    m_used = 0;
}

void* ScopeIndex::Allocate(uint32_t size)
{
    // Rounding every size up keeps the next address aligned: with an alignment of 16, a request of
    // 40 takes 48.
    size = (size + kAlignment - 1) / kAlignment * kAlignment;
    if (m_blocks.IsEmpty() || m_used + size > kBlockSize) {
        m_blocks.Add(Alloc(std::max(size, kBlockSize), AllocKind::VykScript));
        m_used = 0;
    }
    void* memory = static_cast<char*>(m_blocks.Last()) + m_used;
    // A block given to one large request alone is full at once.
    m_used = size > kBlockSize ? kBlockSize : m_used + size;
    return memory;
}

// Gives a node the current build may write to: the same one if this build made it, otherwise a
// copy that still points to the old children. Null gives an empty node.
ScopeIndex::Node* ScopeIndex::Own(const void* node)
{
    const Node* shared = static_cast<const Node*>(node);
    if (shared && shared->build == m_build)
        return const_cast<Node*>(shared);
    LookupSteps::Add();
    Node* copy = new (Allocate(sizeof(Node))) Node{m_build, {}};
    if (shared)
        std::copy(std::begin(shared->child), std::end(shared->child), copy->child);
    return copy;
}

// Replaces the root and the nodes on the key's path, at most four per name, and leaves the rest
// shared. The super type's tree therefore keeps its own entry for the key.
void ScopeIndex::Insert(const Node*& root, uint16_t key, const ScopeEntry* entry)
{
    Node* node = Own(root);
    root = node;
    for (int32_t level = 0; level + 1 < kLevels; ++level) {
        const void*& child = node->child[BranchOf(key, level)];
        Node* owned = Own(child);
        child = owned;
        node = owned;
    }
    node->child[BranchOf(key, kLevels - 1)] = entry;
}

// A null root or a missing branch ends the walk early and gives null.
const ScopeEntry* ScopeIndex::Lookup(const Node* root, uint16_t key) const
{
    LookupSteps::Add();
    const void* at = root;
    for (int32_t level = 0; at && level < kLevels; ++level)
        at = static_cast<const Node*>(at)->child[BranchOf(key, level)];
    return static_cast<const ScopeEntry*>(at);
}

// The items keep the addresses of the type's records, which must therefore stay in place as long
// as the index is used.
void ScopeIndex::Collect(const ScriptType* type, bool records, Array<Pending>& items)
{
    uint32_t order = 0;
    const auto add = [&](uint16_t key, ScopeItem::Kind kind, const auto& fill) {
        // If the first record is an enumeration, it gets 0x40000000 and its first value
        // 0x10000001, so the value sorts ahead although it was collected later.
        Pending pending{key, uint32_t(kind) << 28 | order++, ScopeItem{}};
        pending.item.kind = kind;
        pending.item.scope = type;
        fill(pending.item);
        items.Add(pending);
    };
    for (const ScriptEnum& scriptEnum : type->Enums()) {
        add(scriptEnum.name.canonical, ScopeItem::kEnum, [&](ScopeItem& item) { item.scriptEnum = &scriptEnum; });
        for (const ScriptEnumValue& value : scriptEnum.values) {
            add(value.name.canonical, ScopeItem::kEnumValue, [&](ScopeItem& item) {
                item.scriptEnum = &scriptEnum;
                item.value = &value;
            });
        }
    }
    if (!records)
        return;
    for (int32_t i = 0; i < type->NumStates(); ++i)
        add(type->States()[i].canonical, ScopeItem::kState, [&](ScopeItem& item) { item.state = i; });
    for (const ScriptVariable& member : type->DataMembers())
        add(member.name.canonical, ScopeItem::kMember, [&](ScopeItem& item) { item.member = &member; });
    // Insert leaves an existing key alone, so the first body of a declaration stays. The map also
    // saves a search through the methods for each declaration.
    Map<const ScriptMethodDecl*, const ScriptMethod*> bodies;
    for (const ScriptMethod& method : type->Methods())
        bodies.Insert(method.declaration, &method);
    for (const ScriptMethodDecl& declaration : type->Declarations()) {
        auto body = bodies.Find(&declaration);
        add(declaration.name.canonical, ScopeItem::kDeclaration, [&](ScopeItem& item) {
            item.declaration = &declaration;
            item.body = body != bodies.end() ? body->second : nullptr;
        });
    }
}

const ScopeIndex::Node* ScopeIndex::Build(const ScriptType* type, bool records)
{
    const ScriptType* super = type->Super();
    const Node* base = nullptr;
    if (super) {
        const Roots& roots = RootsOf(super, records);
        base = records ? roots.records : roots.enums;
    }
    Array<Pending> items(AllocKind::VykScript);
    Collect(type, records, items);
    LookupSteps::Add(uint64_t(items.Count()));
    std::sort(items.begin(), items.end(), [](const Pending& a, const Pending& b) {
        return a.key != b.key ? a.key < b.key : a.order < b.order;
    });
    // Must come after RootsOf, which may run builds of its own. Raised earlier, the number could
    // match the super type's nodes, and Own would then change them in place.
    ++m_build;
    const Node* root = base;
    for (int32_t first = 0; first < items.Count();) {
        const uint16_t key = items[first].key;
        int32_t end = first;
        while (end < items.Count() && items[end].key == key)
            ++end;
        const ScopeEntry* inherited = Lookup(base, key);
        // Starts as a copy of the inherited entry, so its counts carry on: two own items over
        // three inherited ones make five.
        auto* entry = new (Allocate(sizeof(ScopeEntry))) ScopeEntry(inherited ? *inherited : ScopeEntry());
        entry->identifiers += end - first;
        // The type's items go before the inherited ones, which they share.
        const ScopeItem* next = inherited ? inherited->items : nullptr;
        const ScriptMethodDecl* ownLast = nullptr;
        // Going backwards puts the first item at the head of the list, and makes the first
        // declaration met the type's last one.
        for (int32_t i = end - 1; i >= first; --i) {
            auto* item = new (Allocate(sizeof(ScopeItem))) ScopeItem(items[i].item);
            item->next = next;
            next = item;
            entry->enums += item->kind == ScopeItem::kEnum;
            entry->states += item->kind == ScopeItem::kState;
            if (item->kind == ScopeItem::kDeclaration && !ownLast)
                ownLast = item->declaration;
        }
        entry->items = next;
        // An inherited declaration is farther up and stays; the type's own counts only when no
        // super type has one.
        if (!entry->farthest)
            entry->farthest = ownLast;
        const ScriptVariable* nearest = nullptr;
        int32_t ofItsType = 0;
        for (int32_t i = first; i < end; ++i) {
            const ScriptVariable* member = items[i].item.member;
            if (items[i].item.kind != ScopeItem::kMember)
                continue;
            nearest = nearest ? nearest : member;
            ofItsType += member->type.Equals(nearest->type);
        }
        if (nearest) {
            entry->nearestMember = nearest;
            // An int member over an inherited int member of the same name gives 2; a float member
            // over it gives 1.
            entry->membersOfItsType = ofItsType + CountMembers(inherited, nearest->type);
        }
        Insert(root, key, entry);
        first = end;
    }
    return root;
}

ScopeIndex::Roots& ScopeIndex::RootsOf(const ScriptType* type, bool records)
{
    Roots& roots = m_roots[type];
    // The flags are needed because a type without any names in its chain has a null root even
    // after its index is made.
    if (records ? roots.recordsMade : roots.enumsMade)
        return roots;
    // A type made from its records when first asked for: its super types first, from the nearest one
    // that has the index down, without a call per level of a deep chain.
    Array<const ScriptType*> chain(AllocKind::VykScript);
    for (const ScriptType* walk = type; walk; walk = walk->Super()) {
        const Roots& found = m_roots[walk];
        if (records ? found.recordsMade : found.enumsMade)
            break;
        chain.Add(walk);
    }
    // The array runs from the type upwards, so it is built from its end: each Build then finds its
    // super type's index ready and goes no deeper.
    for (int32_t i = chain.Count() - 1; i >= 0; --i) {
        const Node* root = Build(chain[i], records);
        Roots& made = m_roots[chain[i]];
        (records ? made.records : made.enums) = root;
        (records ? made.recordsMade : made.enumsMade) = true;
    }
    return m_roots[type];
}

void ScopeIndex::AddEnums(const ScriptType* type)
{
    // Built before the reference is taken, since Build may add super types to m_roots. Calling
    // this again replaces the root, but indexes already made for derived types keep sharing the
    // old one.
    const Node* root = Build(type, false);
    Roots& roots = m_roots[type];
    roots.enums = root;
    roots.enumsMade = true;
}

void ScopeIndex::AddRecords(const ScriptType* type)
{
    const Node* root = Build(type, true);
    Roots& roots = m_roots[type];
    roots.records = root;
    roots.recordsMade = true;
}

const ScopeEntry* ScopeIndex::FindEnum(const ScriptType* type, uint16_t key)
{
    return type ? Lookup(RootsOf(type, false).enums, key) : nullptr;
}

const ScopeEntry* ScopeIndex::Find(const ScriptType* type, uint16_t key)
{
    return type ? Lookup(RootsOf(type, true).records, key) : nullptr;
}

int32_t ScopeIndex::CountMembers(const ScopeEntry* entry, const ScriptTypeDesc& type)
{
    if (!entry || !entry->nearestMember)
        return 0;
    // Members redeclared down a chain keep their type: the count is kept for the nearest one's.
    if (entry->nearestMember->type.Equals(type))
        return entry->membersOfItsType;
    // Reached when the type asked for differs from the nearest member's, for which alone a count
    // is stored.
    int32_t count = 0;
    for (const ScopeItem* item = entry->items; item; item = item->next) {
        LookupSteps::Add();
        count += item->kind == ScopeItem::kMember && item->member->type.Equals(type);
    }
    return count;
}

const ScriptVariable* ScopeIndex::FindMember(const ScopeEntry* entry, const ScriptTypeDesc& type)
{
    if (!entry || !entry->nearestMember)
        return nullptr;
    if (entry->nearestMember->type.Equals(type))
        return entry->nearestMember;
    // The list runs from the nearest type upwards, so the first match is the nearest member of
    // that type.
    for (const ScopeItem* item = entry->items; item; item = item->next) {
        LookupSteps::Add();
        if (item->kind == ScopeItem::kMember && item->member->type.Equals(type))
            return item->member;
    }
    return nullptr;
}

} // namespace vyk
