/*
 * Keeps an array of symbols, which gives a name for a position, beside a map, which gives a
 * position for a name; both grow together through Append. Reading a list appends its names in file
 * order, optionally rewritten by a translator, while the positions form goes through IndexOf and
 * so merges repeats. Writing first checks that the count fits the int16 in the list head, then
 * emits the chunk in either form.
 */
#include "vykFile/chunk/SymbolTable.h"

#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykSys/log/DebugLog.h"

namespace vyk {

namespace {

constexpr const char* kSymbolListId = "symlist";
constexpr uint32_t kSymbolListVersion = 0;
// The count and the pad before the names or positions.
constexpr uint32_t kListHeadBytes = 4;

} // namespace

SymbolTable::SymbolTable() : m_symbols(AllocKind::Symbol) {}

SymbolTable::SymbolTable(ResourceInput& input) : SymbolTable()
{
    Read(input, nullptr, false);
}

SymbolTable::SymbolTable(ResourceInput& input, const String& from, const String& to) : SymbolTable()
{
    ReplaceStringTranslator translator(from, to);
    Read(input, &translator, false);
}

SymbolTable& SymbolTable::Empty()
{
    static SymbolTable empty;
    return empty;
}

// Adds without looking for the symbol first. Read depends on this: a name that repeats an earlier
// one must still take up a position, or all later positions of the file would shift.
int32_t SymbolTable::Append(const Symbol& symbol)
{
    int32_t position = m_symbols.Count();
    m_symbols.Add(symbol);
    m_indexMap.Insert(symbol, position);
    return position;
}

int32_t SymbolTable::IndexOf(const Symbol& symbol)
{
    auto found = m_indexMap.Find(symbol);
    return found != m_indexMap.end() ? found->second : Append(symbol);
}

int32_t SymbolTable::Find(const Symbol& symbol) const
{
    auto found = m_indexMap.Find(symbol);
    return found != m_indexMap.end() ? found->second : -1;
}

// Constant initialization makes this symbol ready before any dynamic initializer runs, so SymbolAt
// can hand out a reference to it at any time.
constinit const Symbol SymbolTable::kNoSymbol;

void SymbolTable::Clear()
{
    m_indexMap.Clear();
    m_symbols.Clear();
}

void SymbolTable::AddAllTo(SymbolTable& other) const
{
    for (const Symbol& symbol : m_symbols)
        other.IndexOf(symbol);
}

// Names go after those already in the table, so the file's positions match the table's only if it
// was empty before. A list cut short keeps the names that were read: with a count of 3 and bytes
// for 2 names, both are appended and the answer is false.
bool SymbolTable::Read(ResourceInput& input, Translator* translator, bool enterChunk)
{
    if (enterChunk && !input.EnterNextChunk())
        return false;
    // Tested before the head is read, since reading it uses up these bytes.
    bool complete = input.BytesLeft() >= kListHeadBytes;
    uint32_t count = input.ReadUInt16();
    input.ReadInt16();
    String name;
    uint32_t read = 0;
    for (; read < count && input.BytesLeft() > 0; ++read) {
        input.ReadString(name);
        if (translator)
            translator->Translate(name);
        Append(Symbol::FromString(name));
    }
    if (enterChunk)
        input.LeaveChunk();
    return complete && read == count;
}

bool SymbolTable::ReadDowncased(ResourceInput& input, bool enterChunk, bool downcase)
{
    DowncaseStringTranslator translator;
    return Read(input, downcase ? &translator : nullptr, enterChunk);
}

// Here the count is signed: a negative one skips the loop and still passes the final test, as 0
// read is not below it.
bool SymbolTable::ReadPositions(ResourceInput& input)
{
    if (!input.EnterNextChunk())
        return false;
    bool complete = input.BytesLeft() >= kListHeadBytes;
    int32_t count = input.ReadInt16();
    input.ReadInt16();
    int32_t read = 0;
    for (; read < count && input.BytesLeft() > 0; ++read) {
        // A copy: the input's table may be this one, whose storage IndexOf may move.
        Symbol symbol = input.ReadSymbolRef();
        IndexOf(symbol);
    }
    input.LeaveChunk();
    return complete && read >= count;
}

// Asked before BeginChunk, so a refused table leaves no half-written chunk, and the cast of the
// count to int16 in both writers cannot lose bits.
bool SymbolTable::Writable(const ChunkOutput& output) const
{
    if (Count() <= kMaxWritten)
        return true;
    DebugPrint("SymbolTable::Write: %d names are more than a symbol list can hold in '%s'\n", Count(),
               output.Name());
    return false;
}

bool SymbolTable::Write(ChunkOutput& output) const
{
    if (!Writable(output))
        return false;
    output.BeginChunk(kSymbolListId, kSymbolListVersion);
    output.SetLabel("tableLen").WriteInt16(static_cast<int16_t>(Count()));
    output.SetLabel("pad").WriteInt16(0);
    for (int32_t i = 0; i < Count(); ++i)
        output.SetLabel("string", ChunkOutput::kIndexed, i).WriteCString(m_symbols[i].CText());
    return output.EndChunk();
}

bool SymbolTable::WriteIfNotEmpty(ChunkOutput& output) const
{
    return Count() == 0 || Write(output);
}

bool SymbolTable::WritePositions(ChunkOutput& output) const
{
    if (!Writable(output))
        return false;
    output.BeginChunk(kSymbolListId, kSymbolListVersion);
    output.WriteInt16(static_cast<int16_t>(Count()));
    output.WriteInt16(0);
    for (const Symbol& symbol : m_symbols)
        output.WriteSymbol(symbol);
    return output.EndChunk();
}

void SymbolTable::Trace() const
{
    DebugTrace("--------------------\n");
    DebugTrace("SymbolTable::Trace()\n");
    DebugTrace("--------------------\n");
    if (m_symbols.IsEmpty())
        DebugTrace("<empty>\n");
    for (int32_t i = 0; i < Count(); ++i)
        DebugTrace("[%i] = [%i] = \"%s\"\n", i, m_symbols[i].Index(), m_symbols[i].CText());
}

void DowncaseStringTranslator::Translate(String& name)
{
    name.ToLower();
}

// Only a whole name is replaced, never a part of a longer one.
void ReplaceStringTranslator::Translate(String& name)
{
    if (name.CompareNoCase(m_from) == 0)
        name = m_to;
}

} // namespace vyk
