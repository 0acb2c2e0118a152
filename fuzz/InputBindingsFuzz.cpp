// Feeds arbitrary bytes to the reader and the writer of the input bindings file, as the contents of
// settings.cfg. Every record found must load into a table whose record i is virtual button i, however
// damaged its triples; storing a table must leave whole records only, keep every other record's bytes,
// and read back as the table stored; normalising must leave no button past the device's buttons and no
// binding in word2 alone.

#include "fuzz/FuzzSupport.h"
#include "vykInput/bindings/InputBindings.h"
#include "vykSys/containers/Array.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace InputBindingsFuzz {

namespace {

using vyk::InputBinding;
using vyk::InputBindings;

constexpr size_t kRecord = InputBindings::kRecordSize;

void CheckLoaded(const InputBinding* table)
{
    for (int32_t i = 0; i < InputBindings::kBindingCount; ++i)
        if (table[i].index != i)
            abort();
}

void CheckNormalised(InputBinding* table, int32_t buttonCount)
{
    InputBindings::Normalise(table, buttonCount);
    for (int32_t i = 0; i < InputBindings::kBindingCount; ++i) {
        for (int32_t word : {table[i].word1, table[i].word2})
            if (vyk::BindingWord::IsButton(word) && vyk::BindingWord::Number(word) >= buttonCount)
                abort();
        if (table[i].word1 == 0 && table[i].word2 != 0)
            abort();
    }
}

// Stores a table for the product id and checks the result against the contents before.
void CheckStored(const uint8_t* data, size_t size, const uint8_t* productId)
{
    InputBinding table[InputBindings::kBindingCount];
    for (int32_t i = 0; i < InputBindings::kBindingCount; ++i)
        table[i] = {i, 0x100 | i, 0x400 | (i * 7)};
    vyk::Array<uint8_t> bytes(vyk::AllocKind::VykInput);
    for (size_t i = 0; i < size; ++i)
        bytes.Add(data[i]);
    InputBindings::StoreRecord(bytes, productId, table, "fuzz");

    const size_t whole = size / kRecord * kRecord;
    const size_t stored = static_cast<size_t>(bytes.Count());
    if (stored % kRecord != 0 || (stored != whole && stored != whole + kRecord))
        abort();
    const int64_t found = InputBindings::FindRecord(bytes.begin(), stored, productId);
    const int64_t before = stored == whole ? InputBindings::FindRecord(data, size, productId) : int64_t(whole);
    if (found < 0 || found != before)
        abort();
    // Every byte outside the stored table is as it was.
    const size_t tableStart = static_cast<size_t>(found) + InputBindings::kBindingsOffset;
    const size_t tableEnd = tableStart + InputBindings::kBindingCount * InputBindings::kBindingSize;
    for (size_t i = 0; i < whole; ++i)
        if ((i < tableStart || i >= tableEnd) && bytes[static_cast<int32_t>(i)] != data[i])
            abort();

    InputBinding back[InputBindings::kBindingCount];
    InputBindings::LoadRecord(bytes.begin() + found, back, "fuzz");
    if (memcmp(back, table, sizeof table) != 0)
        abort();
}

void CheckProductId(const uint8_t* data, size_t size, const uint8_t* productId)
{
    const int64_t found = InputBindings::FindRecord(data, size, productId);
    if (found >= 0) {
        if (found % static_cast<int64_t>(kRecord) != 0 || static_cast<size_t>(found) + kRecord > size)
            abort();
        InputBinding table[InputBindings::kBindingCount];
        InputBindings::LoadRecord(data + found, table, "fuzz");
        CheckLoaded(table);
        CheckNormalised(table, size > 16 ? data[16] : 0);
    }
    CheckStored(data, size, productId);
}

} // namespace

int TestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SilenceDebugLog();
    // The contents in a block of exactly their size, so that a read past the end is caught.
    std::vector<uint8_t> contents(data, data + size);
    // The first record's own id, and an id of no record.
    uint8_t productId[InputBindings::kProductIdSize] = {};
    if (size >= sizeof productId)
        memcpy(productId, contents.data(), sizeof productId);
    CheckProductId(contents.data(), size, productId);
    const uint8_t other[InputBindings::kProductIdSize] = {0xFF, 0xFE, 0xFD};
    CheckProductId(contents.data(), size, other);

    InputBinding defaults[InputBindings::kBindingCount];
    for (int32_t kind = 1; kind <= 3; ++kind) {
        if (!InputBindings::DefaultTable(kind, defaults))
            abort();
        CheckLoaded(defaults);
        CheckNormalised(defaults, size % 257);
    }
    return 0;
}

} // namespace InputBindingsFuzz
