#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/containers/Map.h"
#include "vykSys/text/String.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>

namespace vyk {

class ChunkOutput;
class ResourceInput;

// A chunk file's list of names: global symbols at positions 0, 1, 2, ... in first-use order. Inside the
// file's resource chunks every name is its int16 position here, and the file's "symlist" chunk carries
// the list. Positions only grow; only Clear removes them. When a translator made two names of a file
// equal, both positions hold the same symbol, so that every position still means what it meant in the
// file; IndexOf answers the first of them.
class SymbolTable {
public:
    // Rewrites each name read before it becomes a symbol.
    class Translator {
    public:
        virtual ~Translator() = default;
        virtual void Translate(String& name) = 0;
    };

    // The most names a "symlist" chunk can hold: its count is an int16.
    static constexpr int32_t kMaxWritten = 32767;

    SymbolTable();
    // Read of the names form, without translator, from a chunk the caller has entered.
    explicit SymbolTable(ResourceInput& input);
    // The same, with every name equal to from (ignoring case) replaced by to.
    SymbolTable(ResourceInput& input, const String& from, const String& to);

    // The symbol's position, appended when absent.
    int32_t IndexOf(const Symbol& symbol);
    // The symbol's position, or -1 when absent.
    int32_t Find(const Symbol& symbol) const;
    // The symbol at a position; the empty symbol for a position outside the table. Inline: a loader
    // turns every name it reads into its symbol.
    const Symbol& SymbolAt(int32_t position) const
    {
        return position >= 0 && position < m_symbols.Count() ? m_symbols[position] : kNoSymbol;
    }
    int32_t Count() const { return m_symbols.Count(); }
    void Clear();
    // IndexOf on other for each symbol of this table, in position order.
    void AddAllTo(SymbolTable& other) const;

    // Reads the names form: int16 count (taken unsigned), int16 pad, then each name and its NUL.
    // enterChunk: the "symlist" header is read here and the chunk left afterwards. True when every name
    // was there.
    bool Read(ResourceInput& input, Translator* translator, bool enterChunk);
    bool ReadDowncased(ResourceInput& input, bool enterChunk, bool downcase);
    // Reads the positions form: int16 count, int16 pad, then each name as a position in the input's own
    // table. A name met twice is stored once.
    bool ReadPositions(ResourceInput& input);
    // Writes the names form as a "symlist" chunk. A table of more than kMaxWritten names is refused with a
    // message and nothing is written.
    bool Write(ChunkOutput& output) const;
    // Write, but nothing (and true) for an empty table.
    bool WriteIfNotEmpty(ChunkOutput& output) const;
    // Writes the positions form: each name as its position in the output's table.
    bool WritePositions(ChunkOutput& output) const;
    // Lists the table through DebugTrace.
    void Trace() const;

    // The table attached to inputs that have none of their own. Nothing may add to it.
    static SymbolTable& Empty();

private:
    // What SymbolAt answers outside the table.
    static const Symbol kNoSymbol;

    bool Writable(const ChunkOutput& output) const;
    int32_t Append(const Symbol& symbol);

    Map<Symbol, int32_t> m_indexMap;
    Array<Symbol> m_symbols;
};

// Lower-cases every name read.
class DowncaseStringTranslator : public SymbolTable::Translator {
public:
    void Translate(String& name) override;
};

// Replaces a name equal to from, ignoring case, by to.
class ReplaceStringTranslator : public SymbolTable::Translator {
public:
    ReplaceStringTranslator(const String& from, const String& to) : m_from(from), m_to(to) {}
    void Translate(String& name) override;

private:
    String m_from;
    String m_to;
};

} // namespace vyk
