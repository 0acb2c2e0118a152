#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/containers/Map.h"

#include <cstdint>

namespace vyk {

class ScriptType;
class ScriptTypeDesc;
struct ScriptEnum;
struct ScriptEnumValue;
class ScriptMethod;
struct ScriptMethodDecl;
struct ScriptVariable;

// One identifier among a script type's records.
struct ScopeItem {
    // Within one type the items of a name stand in this order, each kind in record order: the order in
    // which a name used in code finds what it stands for.
    enum Kind : uint8_t { kState, kEnumValue, kMember, kDeclaration, kEnum };

    Kind kind;
    // The type whose records hold it.
    const ScriptType* scope;
    // kState: its index in the scope's states.
    int32_t state;
    // kEnum, kEnumValue: the enumeration.
    const ScriptEnum* scriptEnum;
    const ScriptEnumValue* value;
    const ScriptVariable* member;
    const ScriptMethodDecl* declaration;
    // kDeclaration: the scope's first body of the declaration, or null.
    const ScriptMethod* body;
    // The next item of the name: the same type's, then its super types', nearest first.
    const ScopeItem* next;
};

// What a name stands for in a script type and its super types.
struct ScopeEntry {
    const ScopeItem* items = nullptr;
    // The items, and those that are enumerations and states.
    int32_t identifiers = 0;
    int32_t enums = 0;
    int32_t states = 0;
    // The declaration of the name farthest up the chain: the last of the type farthest up that has one.
    const ScriptMethodDecl* farthest = nullptr;
    // The nearest data member of the name, and how many members of the name in the chain have its type.
    const ScriptVariable* nearestMember = nullptr;
    int32_t membersOfItsType = 0;
};

// The names the script types of one compile see: their own records and those of their super types. A
// type's index is its super type's with the type's own records laid over it; the entries and the branches
// it does not change it shares with the super type's, so that a type deep in a chain costs what its own
// records cost, not what the chain holds. Each type has two: its enumerations (with their values), made
// as soon as they are declared, and all its records, made once the type is declared. An index never
// changes once made, since the types below share it; a type is made after its super type, and a type
// compiled before this compile gets its indexes from its records when first asked.
class ScopeIndex {
public:
    ScopeIndex();
    ~ScopeIndex();
    ScopeIndex(const ScopeIndex&) = delete;
    ScopeIndex& operator=(const ScopeIndex&) = delete;

    // Makes the type's enumeration index, or the index of all its records.
    void AddEnums(const ScriptType* type);
    void AddRecords(const ScriptType* type);

    // The entry of a name in a type's enumeration index or in the index of all its records; null when
    // neither the type nor a super type has the name.
    const ScopeEntry* FindEnum(const ScriptType* type, uint16_t key);
    const ScopeEntry* Find(const ScriptType* type, uint16_t key);

    // How many data members of the name in the type and its super types have that type.
    static int32_t CountMembers(const ScopeEntry* entry, const ScriptTypeDesc& type);
    // The nearest data member of the name with that type, or null.
    static const ScriptVariable* FindMember(const ScopeEntry* entry, const ScriptTypeDesc& type);

    // Forgets every index: the records they point into may go.
    void Clear();

private:
    struct Node;
    struct Roots {
        const Node* enums = nullptr;
        const Node* records = nullptr;
        bool enumsMade = false;
        bool recordsMade = false;
    };
    // An own item of a type with its name and rank, for sorting.
    struct Pending;

    Roots& RootsOf(const ScriptType* type, bool records);
    const Node* Build(const ScriptType* type, bool records);
    static void Collect(const ScriptType* type, bool records, Array<Pending>& items);
    const ScopeEntry* Lookup(const Node* root, uint16_t key) const;
    void Insert(const Node*& root, uint16_t key, const ScopeEntry* entry);
    Node* Own(const void* node);
    void* Allocate(uint32_t size);

    Map<const ScriptType*, Roots> m_roots;
    // Everything the indexes hold, in blocks freed together.
    Array<void*> m_blocks;
    uint32_t m_used = 0;
    // The build in progress: the nodes it made may still change.
    uint32_t m_build = 0;
};

} // namespace vyk
