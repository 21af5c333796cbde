#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace pantilo {

// The decimal text of n, preceded by "0"s up to width characters; never shortened.
QString padWithZeros(qint32 n, qint32 width);

// A file name split at every "."; the first part is the pieces' base name
// ("my.beach.photo.png" gives "my"; ".hidden.bmp" gives the empty text).
QStringList nameParts(const QString& fileName);

// output folder + separator + base name + "_" + the piece number padded to four digits.
// The separator is added even when the folder text already ends with one.
QString pieceBase(const QString& outputFolder, const QString& baseName, qint32 pieceNumber);

// What every piece path of a base name in a folder starts with: output folder + separator
// + base name (pieceBase without its "_" and number).
QString pieceStem(const QString& outputFolder, const QString& baseName);

// The base name under which an entry's pieces replace none that an earlier entry of the
// same run wrote: baseName itself when no stem of stemsWritten is that folder's baseName,
// else the first free of "baseName (2)", "baseName (3)", ... Two cameras' IMG_0001.JPG
// give IMG_0001_0001.jpg ... and IMG_0001 (2)_0001.jpg ...
QString unclaimedBaseName(const QString& outputFolder, const QString& baseName,
                          const QSet<QString>& stemsWritten);

} // namespace pantilo
