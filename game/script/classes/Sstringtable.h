#pragma once

#include "game/script/classes/Sbasescript.h"
#include "game/script/classes/_Sstringtable.h"
#include "vykFile/tables/StringTable.h"
#include "vykSys/containers/RefCountPtr.h"

// The engine side of "stringtable": a script's view of one string table, which the object holds from
// SetTable until it goes or is given another.
class Sstringtable : public _Sstringtable {
public:
    explicit Sstringtable(vyk::ScriptType* type) : _Sstringtable(type) {}

    void SetTable(vyk::StringTable* table) { m_table = table; }
    vyk::StringTable* Table() const { return m_table.Get(); }

    // Native: the text of the key; "" for an unknown key or without a table.
    vyk::String GetString(const vyk::String& key);

private:
    vyk::RefCountPtr<vyk::StringTable> m_table;
};
