/*
 * Turns the key into a symbol and looks that up in the held table.
 */
#include "game/script/classes/Sstringtable.h"

#include "vykSys/text/SymbolManager.h"

vyk::String Sstringtable::GetString(const vyk::String& key)
{
    vyk::String text;
    if (!m_table || key.IsEmpty() || !m_table->Lookup(vyk::Symbol::FromText(key.CText()), text))
        return vyk::String();
    return text;
}
