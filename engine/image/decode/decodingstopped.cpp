/*
 * Chooses which exception a decoder's failure raises, depending on whether a stop was requested.
 */
#include "engine/image/decode/decodingstopped.h"

#include "engine/errors/runtimeerror.h"
#include "engine/platform/stopnow.h"

namespace pantilo {

void raiseDecodingFailure()
{
    if (stopNowRequested())
        throw DecodingStopped();
    throw RuntimeError(InvalidPicture);
}

} // namespace pantilo
