#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace pantilo {

// The runtime's standard error numbers.
enum ErrorNumber : int {
    InvalidCall = 5,
    Overflow = 6,
    OutOfMemory = 7,
    SubscriptOutOfRange = 9,
    DivisionByZero = 11,
    TypeMismatch = 13,
    FileNotFound = 53,
    DiskFull = 61,
    PermissionDenied = 70,
    PathFileAccessError = 75,
    PathNotFound = 76,
    InvalidPropertyValue = 380,
    InvalidPicture = 481,
    FileDialogBufferTooSmall = 20476,
};

// The standard description of an error number ("Type mismatch" for 13).
QString standardDescription(int number);

// A run-time error: it travels up to the nearest routine that traps errors, which
// shows the common error report and resumes with its next statement.
class RuntimeError : public std::exception {
public:
    // systemError: the errno value of the failed system call behind the error, 0 when none.
    explicit RuntimeError(int number, QString description = {}, int systemError = 0);

    int number() const noexcept { return m_number; }
    const QString& description() const noexcept { return m_description; }
    // Kept for messages that can say more than the number does (the command line's).
    int systemError() const noexcept { return m_systemError; }
    // The file the error is about, when it names one (an entry of the list that cannot be
    // read); empty otherwise.
    const QString& subject() const noexcept { return m_subject; }
    RuntimeError aboutFile(const QString& path) const;
    // The description as a report shows it: the file it is about on a line of its own.
    QString reportDescription() const;
    const char* what() const noexcept override { return m_what.constData(); }

private:
    int m_number;
    QString m_description;
    int m_systemError;
    QString m_subject;
    QByteArray m_what;
};

} // namespace pantilo

namespace pantilo {

// The run-time error number for a failed file operation's errno value: 53 file not found,
// 76 path not found, 70 permission denied (read-only file systems too), 61 disk full,
// 75 for the rest.
int errorNumberForErrno(int errnoValue);

// The run-time error of a failed file operation, its errno value kept.
RuntimeError errorForErrno(int errnoValue);

} // namespace pantilo
