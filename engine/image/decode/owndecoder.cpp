#include "engine/image/decode/owndecoder.h"

#include "engine/image/decode/bmpdecoder.h"
#include "engine/image/decode/keyedpngdecoder.h"

namespace pantilo {

std::unique_ptr<OwnDecoder> openOwnDecoder(const QString& path)
{
    if (std::unique_ptr<OwnDecoder> bmp = BmpDecoder::open(path))
        return bmp;
    return KeyedPngDecoder::open(path);
}

} // namespace pantilo
