#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class SandBox;

// Pictures with a camera's make, and the pieces that should carry it, checked with the real
// metadata tool.

inline constexpr char CameraMake[] = "Pantilo Camera";

// Runs ExifTool with the arguments; what it printed.
QString runExifTool(const QStringList& arguments);

// Writes a picture (format "PNG", "JPEG") with the camera's make and any further tag
// assignments ("-Comment=..."); its path.
QString writeTaggedPicture(SandBox& box, const QString& name, int width, int height,
                           const char* format, const QStringList& moreTags = {});

// The files of the folder under their own names (hidden ones left out).
QStringList namedFiles(const QString& folder);
// The hidden files of the folder.
QStringList hiddenFiles(const QString& folder);

// The named pieces of the folder that lack the camera's make or fail to decode: "name: why".
QStringList untaggedPieces(const QString& folder);

// A PNG chunk of the type with its data, length and CRC.
QByteArray pngChunk(const QByteArray& type, const QByteArray& data);
// The PNG with the chunk put last before its end.
QByteArray withChunkBeforeEnd(const QByteArray& png, const QByteArray& chunk);
