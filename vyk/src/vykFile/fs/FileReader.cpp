/*
 * Feeds a scanner pieces of a file with the carriage returns taken out, noting the end by size or
 * by a short read.
 */
#include "vykFile/fs/FileReader.h"

#include "vykFile/fs/FileSystem.h"

FileReader::FileReader(const vyk::String& path) : m_fileSystem(vyk::FileSystem::Default())
{
    if (m_fileSystem)
        m_file = m_fileSystem->Open(path, vyk::File::kRead);
    if (m_file)
        m_size = m_file->Size();
}

FileReader::~FileReader()
{
    delete m_file;
}

bool FileReader::AtEnd() const
{
    return !m_file || m_endSeen || m_file->Tell() >= m_size;
}

void FileReader::Read(char* buffer, int32_t capacity)
{
    if (!m_file)
        return;
    const int32_t got = m_file->Read(capacity, buffer);
    if (got < capacity)
        m_endSeen = true;
    // Compacts in place: "a\r\nb" becomes "a\nb" with 3 bytes kept. The end test above uses the
    // count before removal, so dropped characters are not mistaken for a short read.
    int32_t kept = 0;
    for (int32_t i = 0; i < got; ++i)
        if (buffer[i] != '\r')
            buffer[kept++] = buffer[i];
    m_bytesRead = kept;
}
