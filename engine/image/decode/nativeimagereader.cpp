/*
 * Hands the file to the reader only when openRegularFile opens it.
 */
#include "engine/image/decode/nativeimagereader.h"

#include "engine/platform/regularfile.h"

namespace pantilo {

NativeImageReader::NativeImageReader(const QString& path)
{
    if (openRegularFile(m_file, path))
        m_reader.setDevice(&m_file);
}

} // namespace pantilo
