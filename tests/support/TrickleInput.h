/*
 * Holds all the bytes from the start and moves two marks over them: Release raises the end of what
 * has arrived, Consume the read position, and the window is what lies between.
 */
#pragma once

#include "vykFile/chunk/ResourceInput.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

namespace vyktest {

// An input over bytes that arrive only as the test releases them, as from a slow disk.
class TrickleInput : public vyk::ResourceInput {
public:
    // The base is initialised first, so the size is read before the bytes are moved away.
    explicit TrickleInput(std::string bytes) : ResourceInput(uint32_t(bytes.size())), m_bytes(std::move(bytes)) {}

    // Stops at the size: of 10 bytes, Release(4) and then Release(8) leave 10 released.
    void Release(uint32_t count) { m_released = std::min<uint32_t>(m_released + count, uint32_t(m_bytes.size())); }
    uint32_t Released() const { return m_released; }

protected:
    int32_t GetWindow(const uint8_t** start) override
    {
        *start = reinterpret_cast<const uint8_t*>(m_bytes.data()) + m_position;
        return BytesAvailable();
    }
    void Consume(int32_t n) override { m_position += uint32_t(n); }
    vyk::DataBuffer ReadBlock(int32_t) override { return vyk::DataBuffer(); }
    int32_t BytesAvailable() override { return int32_t(m_released - m_position); }

private:
    std::string m_bytes;
    uint32_t m_position = 0;
    uint32_t m_released = 0;
};

} // namespace vyktest
