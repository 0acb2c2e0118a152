#pragma once

#include "tests/support/TestText.h"
#include "vykFile/tables/KeywordTable.h"
#include "vykFile/tables/StringTable.h"
#include "vykSys/containers/RefCountPtr.h"

#include <fstream>
#include <iterator>
#include <string>

// The string table of the name read from a table source on disc (the game's "ui/UI" from its data tree,
// say), so that a test sees the texts the game shows. Empty when the file cannot be read; needs symbols.
inline vyk::RefCountPtr<vyk::StringTable> ReadStringTableFile(const std::string& path, const char* name)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return {};
    const std::string source((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    vyk::KeywordTable keywords;
    vyk::ParseStringTableSource(reinterpret_cast<const uint8_t*>(source.data()), uint32_t(source.size()), S(path),
                                keywords);
    return vyk::RefCountPtr<vyk::StringTable>(new vyk::StringTable(keywords, Sym(name), nullptr));
}
