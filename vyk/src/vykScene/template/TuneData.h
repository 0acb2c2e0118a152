#pragma once

#include "vykFile/resource/ResourceLoader.h"
#include "vykScene/template/StructImage.h"
#include "vykScene/template/TemplateValue.h"
#include "vykSys/containers/Map.h"
#include "vykSys/memory/Service.h"
#include "vykSys/text/String.h"

#include <cstdint>
#include <memory>

namespace vyk {

class ChunkOutput;
class ResourceInput;

// One creature class's tune image with the resources it names and its pointer fix-ups. The image is a
// block of plain operator new (kind TQCommon), so that whoever takes it frees it with operator delete.
//
// Stored form, every number little-endian and 4-aligned from the record's start (0xFF before it): uint32
// size, the image's size bytes, uint32 reference count, each reference as uint32 kind and its name ended
// by a zero byte, uint32 fix-up count, each fix-up as int32 at and int32 target.
struct TuneData {
    struct ImageDeleter {
        void operator()(uint8_t* image) const { ::operator delete(image); }
    };
    using Image = std::unique_ptr<uint8_t, ImageDeleter>;

    static void* operator new(size_t size) { return ::operator new(size, AllocKind::TqCommon); }
    static void operator delete(void* block) { ::operator delete(block); }

    TuneData() : references(AllocKind::TqCommon), fixups(AllocKind::TqCommon) {}

    // A new image of size bytes (kind TQCommon); null for size 0.
    static Image AllocateImage(uint32_t size);

    // Reads the stored form from the input's current chunk and relocates the image's pointer words. False
    // when the size or a count claims more than the chunk holds, or a value is cut by its end: nothing is
    // allocated beyond what the chunk can fill.
    static bool Read(ResourceInput& input, TuneData& record);
    static void Write(ChunkOutput& output, const TuneData& record);

    uint32_t size = 0;
    Image image;
    ResourceReferences references;
    PointerFixups fixups;
};

// The resource loader of "tunedata" and the one place where a class's tune image is asked for. From a
// bigfile it keeps each class's first record until the class builder takes it; otherwise it builds the
// image from source (the class's template, its chain of parent tunes and their ".tun" value files) and,
// while a bigfile is recorded, stores the record in it.
class TuneDataLoader : public ResourceLoader, public Service<TuneDataLoader, AllocKind::TqCommon, "TuneDataLoader"> {
public:
    static constexpr char kTypeId[] = "tunedata";
    // The chunk of a ".tun" file, whose payload is the value list of the template's own tune values. The
    // reader takes the file's first chunk whatever its id.
    static constexpr char kValuesChunkId[] = "tunevals";
    // The parent tunes one class may follow; a longer chain is cut there with a message, as is a chain
    // that returns to a template it has passed.
    static constexpr int32_t kMostParentTunes = 16;

    TuneDataLoader();
    // Frees every record left.
    ~TuneDataLoader() override;
    TuneDataLoader(const TuneDataLoader&) = delete;
    TuneDataLoader& operator=(const TuneDataLoader&) = delete;

    // Registers the record of the name when none is, reading it from the payload; a record that does not
    // fit its chunk is refused with a message naming the class. Answers null: tune data are taken, not
    // counted.
    RefCount* Load(ResourceInput& input, const Symbol& name) override;
    // The class's tune image, owned by the caller from then on (operator delete), and its size in bytes;
    // references becomes the record's. Null (size 0) when the class has none: from a bigfile, a class
    // that was not stored or was taken already; from source, a class without a tune header.
    virtual void* Release(const String& className, ResourceReferences& references, int32_t* size = nullptr);
    // Frees every registered record with its image.
    virtual void FreeAll();

    int32_t Count() const { return m_records.Count(); }
    // The registered record of the class, or null.
    const TuneData* Record(const String& className) const;

    // The values of the template and its parent tunes: the parents' below, the template's own ".tun"
    // values on top.
    static void GatherValues(const String& templateName, TemplateValues& values);
    // A ".tun" file of the values, and the values of one; source names the file in messages. False, with
    // a message, when the bytes hold no chunk or its value list is cut short (the values before kept).
    static Array<uint8_t> WriteValuesFile(const TemplateValues& values);
    static bool ReadValuesFile(const uint8_t* bytes, int32_t length, TemplateValues& values, const String& source);

private:
    void* ReleaseFromBigFile(const String& className, ResourceReferences& references, int32_t* size);
    void* BuildFromSource(const String& className, ResourceReferences& references, int32_t* size);

    // Owned records by class name.
    Map<String, TuneData*> m_records;
};

} // namespace vyk
