#pragma once

#include "game/script/classes/Screaturescript.h"
#include "game/scriptclasses/region/_Sregionkeeper.h"
#include "vykFile/tables/StringTable.h"
#include "vykSys/containers/RefCountPtr.h"

class Sabcsuperjumppath;
class Sstringtable;

// The engine side of "regionkeeper", the script of a region's keeper creature. At its start it wraps the
// region's hint table ("<region>_hints") in a "stringtable" object that scripts reach through it; it hands
// super-jump paths to the keeper's behaviour, which checks their creatures.
class Sregionkeeper : public _Sregionkeeper {
public:
    static constexpr const char* kHintSuffix = "_hints";
    static constexpr const char* kStringTableClass = "native/stringtable";
    static constexpr const char* kSuperJumpPathClass = "native/abcsuperjumppath";

    explicit Sregionkeeper(vyk::ScriptType* type);
    // The hint table's script goes before the table.
    ~Sregionkeeper() override;

    void StartObject() override;

    vyk::StringTable* HintTable() const { return m_hintTable.Get(); }

    // Natives.
    vyk::String GetRegionName();
    Sstringtable* GetHintTable();
    void AddSuperJumpPath(Sabcsuperjumppath* path);
    Sabcsuperjumppath* NewSuperJumpPath(const vyk::String& source, const vyk::String& destination,
                                        const vyk::String& viewer);

private:
    void LoadHintTable();

    vyk::RefCountPtr<vyk::StringTable> m_hintTable;
    vyk::RefCountPtr<vyk::ScriptObject> m_hintTableScript;
};
