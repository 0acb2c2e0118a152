/*
 * Ties a sample's place in the manager's registry and its uploaded copy to the life of the object,
 * and measures sample files on disk without loading them.
 */
#include "vykSound/sample/Sample.h"

#include "vykFile/fs/FileSystem.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykSound/backend/Snd.h"
#include "vykSound/sample/SampleManager.h"
#include "vykSys/text/String.h"

#include <algorithm>
#include <climits>

namespace vyk {

Sample::Sample(const Symbol& name, int32_t rate, int32_t loopStart, int32_t loopEnd, int32_t bytes,
               SndSample* record)
    : m_name(name), m_rate(rate), m_loopStart(loopStart), m_loopEnd(loopEnd), m_bytes(bytes), m_record(record)
{
    if (SampleManager* manager = SampleManager::Instance())
        manager->Add(m_name, this);
}

Sample::~Sample()
{
    if (m_record)
        SND_FreeSample(m_record);
    if (SampleManager* manager = SampleManager::Instance())
        manager->Remove(m_name, this);
}

int32_t Sample::FileSize(int32_t platform) const
{
    ResourceManager* resources = ResourceManager::Instance();
    FileSystem* files = FileSystem::Default();
    if (!resources || !files || platform < 0 || platform > 2)
        return 0;
    // The platforms of the resource manager count from PC = 1.
    const String path = resources->ResolvePath(kResourceSample, String::FromSymbol(m_name), platform + kPlatformPc);
    // An empty path counts as size 0, which the header's 12 bytes take to -12 and the clamp back
    // to 0. A file of 1012 bytes gives 1000, and a size beyond INT32_MAX is cut to it.
    const int64_t size = path.IsEmpty() ? 0 : files->FileSize(path);
    return int32_t(std::clamp<int64_t>(size - SampleManager::kFileHeaderBytes, 0, INT32_MAX));
}

} // namespace vyk
