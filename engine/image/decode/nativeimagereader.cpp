#include "engine/image/decode/nativeimagereader.h"

#include "engine/platform/nativefile.h"

namespace pantilo {

NativeImageReader::NativeImageReader(const QString& path)
{
    if (openNativeFile(m_file, path))
        m_reader.setDevice(&m_file);
}

} // namespace pantilo
