/*
 * Chooses the decoder from the format sniffed from the file's content, through that format's table
 * entry.
 */
#include "engine/image/decode/owndecoder.h"

#include "engine/image/formats/inputformats.h"

namespace pantilo {

std::unique_ptr<OwnDecoder> openOwnDecoder(const QString& path)
{
    const InputFormatEntry* format = inputFormatEntry(sniffInputFormat(path));
    return format && format->openOwn ? format->openOwn(path) : nullptr;
}

} // namespace pantilo
