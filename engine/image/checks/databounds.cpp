#include "engine/image/checks/databounds.h"

#include "engine/errors/runtimeerror.h"
#include "engine/image/formats/inputformats.h"
#include "engine/platform/mappedfile.h"

namespace pantilo {

void checkDataSuffices(const QString& path)
{
    const MappedFile file(path);
    if (!file.data())
        return; // judged by the decoder alone: reading it whole could take gigabytes
    const InputFormatEntry* format = inputFormatEntry(sniffInputFormat(file.data(), file.size()));
    const bool suffices =
        !format || !format->dataSuffices || format->dataSuffices(file.data(), file.size());
    // A file cut while it was read is not the picture whose headers were judged.
    if (!suffices || file.truncated())
        throw RuntimeError(InvalidPicture);
}

} // namespace pantilo
