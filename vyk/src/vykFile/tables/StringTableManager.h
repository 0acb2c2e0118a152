#pragma once

#include "vykFile/resource/ResourceLoader.h"
#include "vykFile/tables/StringTable.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/memory/Service.h"

#include <cstdint>

namespace vyk {

class ChunkOutput;
class ResourceInput;
class Symbol;

// The resource loader of string tables, chunk id "strtable". It cooks a table from its source text (the
// variant of the locale asked for, as the resource manager resolves it), loads cooked tables, and keeps the
// list of tables that are loaded; the list holds no references, a table leaves it when it dies. Tables still
// loaded when the manager goes are reported and cut loose from it.
class StringTableManager : public ResourceLoader,
                           public Service<StringTableManager, AllocKind::VykSys, "StringTableManager"> {
public:
    static constexpr char kTypeId[] = "strtable";

    StringTableManager();
    ~StringTableManager() override;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    // The loaded table of that name (the input is not read), else a new table of the input's chunk; null when
    // the chunk cannot be read.
    StringTable* Load(ResourceInput& input, const Symbol& name) override;
    // The locales with a variant of the table's source.
    void ListVariants(Array<Symbol>& variants, const Symbol& name, int32_t targetPlatform) override;
    // Cooks the table from the source text of the variant into a keyword-table chunk. False, with a message
    // naming the path, when the source cannot be read.
    bool Build(ChunkOutput& output, const Symbol& name, int32_t variantIndex, int32_t targetPlatform) override;
    // The loaded table of that name, or null; no reference is added.
    StringTable* Find(const Symbol& name) override;

    // The table of that name, loaded or cooked on demand, with a reference for out; null when there is none.
    void Get(RefCountPtr<StringTable>& out, const Symbol& name);

    // The loaded tables in load order.
    const Array<StringTable*>& Loaded() const { return m_loaded; }

private:
    Array<StringTable*> m_loaded;
};

} // namespace vyk
