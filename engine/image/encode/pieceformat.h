#pragma once

namespace pantilo {

// What a piece file is written as: BMP (24-bit), JPEG at a quality, or PNG (lossless,
// transparency kept).
enum class PieceFormat { Bmp, Jpeg, Png };

} // namespace pantilo
