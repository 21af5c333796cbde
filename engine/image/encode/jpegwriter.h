#pragma once

#include <QImage>
#include <QString>

namespace pantilo {

class RuntimeError;

// Status numbers of the imaging library whose messages the program keeps, 0 meaning success.
enum ImagingStatus : int {
    ImagingOk = 0,
    ImagingGenericError = 1,
    ImagingInvalidParameter = 2,
    ImagingOutOfMemory = 3,
    ImagingFileAccessError = 7,
    ImagingFileNotFound = 10,
};

// The largest width and height a JPEG file can declare.
inline constexpr int LargestJpegSide = 65500;

// "Cannot save the image. GDI+ Error:7" for the status 7.
QString jpegSaveErrorText(int status);

// The status reported for a run-time error of the file write: a missing file or folder is
// FileNotFound, lack of memory OutOfMemory, any other file or access error FileAccessError.
int imagingStatusForError(int errorNumber);

// Writes the picture as a JPEG file at path with the quality (0 to 255 arrive; the
// encoder's scale is 0 to 100 and anything above acts as 100), replacing a file of that
// name. The file appears whole or not at all. Every failure raises run-time error 5
// "Cannot save the image. GDI+ Error:<status>" with a non-zero status. The colour profile,
// when given, is embedded.
void savePictureAsJpeg(const QImage& picture, const QString& path, quint8 quality,
                       const QByteArray& iccProfile = {});

// Raises run-time error 5 "Cannot save the image. GDI+ Error:<status>".
[[noreturn]] void failJpegSave(int status);
// The same for a failed file write, its system error kept.
[[noreturn]] void failJpegFileWrite(const RuntimeError& writeError);

} // namespace pantilo
