/*
 * Gives descriptions their own allocation in the Texture kind, and frees the palette, pixel and
 * header blocks of one that owns them.
 */
#include "vykRender/texture/ImageDescription.h"

#include "vykSys/memory/Allocator.h"

namespace vyk {

ImageDescription::~ImageDescription()
{
    if (!ownsData)
        return;
    Free(const_cast<uint8_t*>(palette));
    Free(const_cast<uint8_t*>(pixels));
    Free(const_cast<uint8_t*>(rawHeader));
}

void* ImageDescription::operator new(size_t size)
{
    return Alloc(size, AllocKind::Texture);
}

void ImageDescription::operator delete(void* block)
{
    Free(block);
}

} // namespace vyk
