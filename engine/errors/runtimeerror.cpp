/*
 * Builds the runtime's errors. A RuntimeError whose description is empty takes the standard text
 * for its number, and it keeps a UTF-8 copy of that text for what(). aboutFile copies an error
 * with the file it concerns, and reportDescription puts that file on a line of its own.
 * errorForErrno turns a failed file call's errno value into such an error.
 */
#include "engine/errors/runtimeerror.h"

namespace pantilo {

QString standardDescription(int number)
{
    // Any number not listed, including 0 or a negative one, gets the generic application-defined
    // text.
    switch (number) {
    case InvalidCall:
        return QStringLiteral("Invalid procedure call or argument");
    case Overflow:
        return QStringLiteral("Overflow");
    case OutOfMemory:
        return QStringLiteral("Out of memory");
    case SubscriptOutOfRange:
        return QStringLiteral("Subscript out of range");
    case DivisionByZero:
        return QStringLiteral("Division by zero");
    case TypeMismatch:
        return QStringLiteral("Type mismatch");
    case FileNotFound:
        return QStringLiteral("File not found");
    case DiskFull:
        return QStringLiteral("Disk full");
    case PermissionDenied:
        return QStringLiteral("Permission denied");
    case PathFileAccessError:
        return QStringLiteral("Path/File access error");
    case PathNotFound:
        return QStringLiteral("Path not found");
    case InvalidPropertyValue:
        return QStringLiteral("Invalid property value");
    case InvalidPicture:
        return QStringLiteral("Invalid picture");
    case FileDialogBufferTooSmall:
        return QStringLiteral("FileName buffer too small");
    default:
        return QStringLiteral("Application-defined or object-defined error");
    }
}

// Members are initialised in declaration order, and m_what reads m_description, which is declared
// before it. An empty description takes the standard one, so 13 gives "Type mismatch".
RuntimeError::RuntimeError(int number, QString description, int systemError)
    : m_number(number),
      m_description(description.isEmpty() ? standardDescription(number) : std::move(description)),
      m_systemError(systemError), m_what(m_description.toUtf8())
{
}

RuntimeError RuntimeError::aboutFile(const QString& path) const
{
    // The copy keeps the number, description, errno value and what() text; only the subject
    // changes, and this error is left as it was.
    RuntimeError error(*this);
    error.m_subject = path;
    return error;
}

QString RuntimeError::reportDescription() const
{
    // With description "Permission denied" and subject "a.jpg" the result is "Permission
    // denied\r\na.jpg".
    return m_subject.isEmpty() ? m_description : m_description + QStringLiteral("\r\n") + m_subject;
}

} // namespace pantilo

#include <cerrno>

namespace pantilo {

int errorNumberForErrno(int errnoValue)
{
    // Several errno values share one number, so EROFS gives 70 like EACCES; anything unlisted
    // gives 75.
    switch (errnoValue) {
    case ENOENT:
        return FileNotFound;
    case ENOTDIR:
        return PathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
        return PermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return DiskFull;
    case ENOMEM:
        return OutOfMemory;
    default:
        return PathFileAccessError;
    }
}

RuntimeError errorForErrno(int errnoValue)
{
    // The empty description lets the constructor take the standard text for the mapped number.
    return RuntimeError(errorNumberForErrno(errnoValue), {}, errnoValue);
}

} // namespace pantilo
