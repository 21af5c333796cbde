#pragma once

#include "engine/poster/posterlayout.h"

#include <QSet>

#include <QString>

namespace pantilo {

// Writes the poster of the picture at picturePath (as shown, its orientation applied) to
// pdfPath: a first page with the whole picture, the sheets' grid and the finished size, then
// one page per sheet, row by row from the top left, each on the paper of the layout. The
// picture's colours are turned into sRGB when it carries another colour profile, since the
// PDF writer gives its images no profile of their own. The file appears whole under its name or
// not at all: whatever stood at pdfPath is replaced only by a complete PDF.
//
// Memory holds one sheet's pixels (and a strip of rows) for a picture that can be streamed
// (see PosterPicture). Raises 53, 481 or 7 for the picture, 380 with the reason in plain words
// for a poster that cannot be laid out (see layOutPoster), 70, 76, 61 or 75 for the PDF file
// or the temporary file, and DecodingStopped when a stop is requested (requestStopNow); then
// nothing is written. Returns the layout it printed.
PosterLayout writePosterPdf(const QString& picturePath, const PosterRequest& request,
                            const QString& pdfPath);

// Where the poster of a picture of that base name goes: "<base>.pdf" in the folder, or the
// first of "<base> (2).pdf", "<base> (3).pdf", ... that the run has not written already and,
// when keepExisting, that names no file in the folder.
QString posterPdfPath(const QString& outputFolder, const QString& baseName,
                      const QSet<QString>& written, bool keepExisting);

} // namespace pantilo
