#pragma once

#include "vykSys/memory/AllocDebug.h"
#include "vykSys/memory/Allocator.h"

#include <cstring>
#include <memory>
#include <vector>

namespace vyktest {

// An allocator whose blocks a test lays out by hand: each block gets a debug header as the current
// debug settings say, and the allocator walks them in the order they were added. Sizes, overheads,
// total size and validity are the test's to choose.
class FakeAllocator : public vyk::Allocator {
public:
    explicit FakeAllocator(const char* name) : Allocator(name) {}

    // A block of size bytes of the given kind, its data filled with the bytes given (the rest 0).
    void* Add(size_t size, vyk::AllocKind kind, const void* contents = nullptr, size_t contentSize = 0)
    {
        const vyk::AllocDebugSettings& settings = vyk::AllocDebug();
        Block block;
        block.size = size;
        block.storage = std::make_unique<unsigned char[]>(settings.frontSize + size + settings.trailerSize);
        block.data = WriteDebugHeader(block.storage.get(), size, vyk::MakeAllocTag(kind));
        if (contents)
            memcpy(block.data, contents, contentSize);
        m_blocks.push_back(std::move(block));
        return m_blocks.back().data;
    }

    int GetType() const override { return kHeap; }
    size_t GetAlignment() const override { return alignment; }
    size_t GetMaxAlloc() const override { return 0; }
    size_t GetTotalSize() const override { return totalSize; }
    // Unless the test says otherwise, blocks made under header flags carry debug bytes.
    void GetOverhead(vyk::AllocOverhead* overhead) const override
    {
        *overhead = this->overhead;
        if (overhead->debugPerBlock == 0)
            overhead->debugPerBlock = vyk::AllocDebug().frontSize + vyk::AllocDebug().trailerSize;
    }
    bool Owns(const void*) const override { return false; }
    size_t GetBlockSize(const void* data) const override
    {
        for (const Block& block : m_blocks) {
            if (block.data == data)
                return block.size;
        }
        return 0;
    }
    bool Validate() const override { return valid; }
    void* Alloc(size_t, vyk::AllocTag) override { return nullptr; }
    void Free(void*) override {}
    bool IsEmpty() const override { return m_blocks.empty(); }
    // The cursor is the block's start (its header).
    void* NextBlock(void* cursor) const override
    {
        if (!cursor)
            return m_blocks.empty() ? nullptr : m_blocks.front().storage.get();
        for (size_t i = 0; i + 1 < m_blocks.size(); ++i) {
            if (m_blocks[i].storage.get() == cursor)
                return m_blocks[i + 1].storage.get();
        }
        return nullptr;
    }
    void* BlockData(void* cursor) const override
    {
        return cursor ? static_cast<unsigned char*>(cursor) + vyk::AllocDebug().frontSize : nullptr;
    }

    size_t alignment = 16;
    size_t totalSize = 0;
    vyk::AllocOverhead overhead;
    bool valid = true;

private:
    struct Block {
        size_t size = 0;
        std::unique_ptr<unsigned char[]> storage;
        void* data = nullptr;
    };
    std::vector<Block> m_blocks;
};

} // namespace vyktest
