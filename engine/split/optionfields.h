#pragma once

#include "engine/host/splitoptions.h"
#include "engine/split/gridfields.h"

#include <QString>

namespace pantilo {

// The window's option fields as they stand.
struct OptionFieldTexts {
    GridFieldTexts grid;
    QString outputFolder;
    QString quality;
    PieceFormat format = PieceFormat::Jpeg;
};

// The options of the fields, parsed as the split run reads them.
SplitOptions optionsOfFields(const OptionFieldTexts& fields);

// The JPEG quality of a Quality text: its number rounded half to even into 16 bits, then
// into a byte (150 passes, and the writer takes it as 100); raises type mismatch or overflow.
quint8 jpegQualityOfField(const QString& text);

} // namespace pantilo
