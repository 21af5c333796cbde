/*
 * Gathers the window's field texts into the SplitOptions a run reads: grid texts through
 * GridOptions::ofFields, format and folder as typed, and quality via jpegQualityOfField inside
 * Checked::of.
 */
#include "engine/split/optionfields.h"

#include "engine/errors/conversions.h"

namespace pantilo {

SplitOptions optionsOfFields(const OptionFieldTexts& fields)
{
    SplitOptions options;
    options.grid = GridOptions::ofFields(fields.grid);
    options.format = fields.format;
    options.quality = Checked<quint8>::of([&] { return jpegQualityOfField(fields.quality); });
    options.outputFolder = fields.outputFolder;
    return options;
}

quint8 jpegQualityOfField(const QString& text)
{
    return roundToByte(roundToInt16(toDoubleStrict(text)));
}

} // namespace pantilo
