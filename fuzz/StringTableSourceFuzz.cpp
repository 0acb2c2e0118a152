// Feeds arbitrary bytes to the reader of string-table sources: 8-bit text (with or without a UTF-8
// signature) or UTF-16 text of either byte order, told apart by a byte-order mark. The reader must never
// read past the bytes, and the encodings must agree: the same UTF-16 text with its bytes swapped (and
// the other mark), with an odd byte after it, or 8-bit text with a signature before it, reads to the
// same table. Every symbol taken must be released again.

#include "fuzz/FuzzSupport.h"
#include "vykFile/tables/KeywordTable.h"
#include "vykFile/tables/StringTable.h"
#include "vykSys/text/String.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace StringTableSourceFuzz {

namespace {

std::string Read(const std::vector<uint8_t>& bytes)
{
    // A block of exactly the bytes, so that a read past them is caught.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), exact.get());
    vyk::KeywordTable table;
    vyk::ParseStringTableSource(exact.get(), static_cast<uint32_t>(bytes.size()), vyk::String::FromText("fuzz.txt"),
                                table);
    vyk::String text;
    table.WriteText(text, "\n", "\t");
    return std::string(text.CText(), text.Length());
}

bool IsWide(const std::vector<uint8_t>& bytes)
{
    return bytes.size() >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF));
}

} // namespace

int TestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SilenceDebugLog();
    fuzz::UseSymbols();
    {
        const std::vector<uint8_t> bytes(data, data + size);
        const std::string table = Read(bytes);
        if (IsWide(bytes)) {
            std::vector<uint8_t> swapped = bytes;
            for (size_t i = 0; i + 1 < swapped.size(); i += 2)
                std::swap(swapped[i], swapped[i + 1]);
            if (Read(swapped) != table)
                abort();
            if (size % 2 == 0) {
                std::vector<uint8_t> odd = bytes;
                odd.push_back(0x7A);
                if (Read(odd) != table)
                    abort();
            }
        } else if (!(size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)) {
            std::vector<uint8_t> signed_ = {0xEF, 0xBB, 0xBF};
            signed_.insert(signed_.end(), bytes.begin(), bytes.end());
            if (Read(signed_) != table)
                abort();
        }
    }
    fuzz::CheckSymbolsReleased();
    return 0;
}

} // namespace StringTableSourceFuzz
