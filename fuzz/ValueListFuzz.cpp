// Feeds arbitrary bytes to the readers of value lists and actor records. Neither may read past the bytes;
// a list that reads whole must write back to the same bytes once its kinds' unused bytes are cleared, and a
// record that reads whole must read the same from its own written form. Every symbol taken must be
// released again.

#include "fuzz/FuzzSupport.h"
#include "vykScene/template/ActorData.h"
#include "vykScene/template/ValueList.h"
#include "vykSys/text/String.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace ValueListFuzz {

namespace {

bool SameValues(const vyk::TemplateValues& a, const vyk::TemplateValues& b)
{
    if (a.Count() != b.Count())
        return false;
    for (const auto& [path, value] : a) {
        auto other = b.Find(path);
        if (other == b.end() || other->second.kind != value.kind || other->second.word != value.word ||
            !(other->second.text == value.text))
            return false;
    }
    return true;
}

void ReadList(const uint8_t* data, size_t size)
{
    vyk::TemplateValues values;
    if (!vyk::ReadValueList(data, int32_t(size), values, vyk::String::FromText("fuzz.tun")))
        return;
    const vyk::Array<uint8_t> written = vyk::WriteValueList(values);
    vyk::TemplateValues again;
    if (!vyk::ReadValueList(written.begin(), written.Count(), again, vyk::String::FromText("again.tun")) ||
        !SameValues(values, again))
        abort();
}

void ReadRecord(const uint8_t* data, size_t size)
{
    vyk::ActorRecord record;
    if (!vyk::ReadActorRecord(data, int32_t(size), record, vyk::String::FromText("fuzz.rgn")) ||
        record.name.IsEmpty() || record.type.IsEmpty())
        return;
    const vyk::Array<uint8_t> written = vyk::WriteActorRecord(record);
    vyk::ActorRecord again;
    if (!vyk::ReadActorRecord(written.begin(), written.Count(), again, vyk::String::FromText("again.rgn")) ||
        !(again.name == record.name) || !(again.type == record.type) ||
        !SameValues(record.data->values, again.data->values))
        abort();
}

} // namespace

int TestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SilenceDebugLog();
    fuzz::UseSymbols();
    {
        // A block of exactly the bytes, so that a read past them is caught.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[size ? size : 1]);
        std::memcpy(exact.get(), data, size);
        ReadList(exact.get(), size);
        ReadRecord(exact.get(), size);
    }
    fuzz::CheckSymbolsReleased();
    return 0;
}

} // namespace ValueListFuzz
