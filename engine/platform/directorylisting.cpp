/*
 * Lists a folder with opendir and readdir, making each name other than "." and ".." an entry with
 * its decoded name, whether its bytes were UTF-8, and whether it is a folder. The entries are then
 * sorted with nameLessThan. Failing to open gives an empty listing with an error number; a failing
 * read keeps the names read so far. Wildcard turns a pattern into an anchored, case-insensitive
 * expression and matches names against it.
 */
#include "engine/platform/directorylisting.h"

#include "engine/errors/runtimeerror.h"
#include "engine/platform/nativepath.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

namespace pantilo {

namespace {

int listingErrorNumber(int errnoValue)
{
    switch (errnoValue) {
    case EACCES:
    case EPERM:
        return PermissionDenied;
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return PathNotFound;
    default:
        return errorNumberForErrno(errnoValue);
    }
}

DirectoryEntry entryFor(const QByteArray& folder, const QByteArray& name)
{
    DirectoryEntry entry;
    entry.name = pathFromNative(name);
    entry.validName = !hasEscapedBytes(entry.name);
    struct stat info {};
    const QByteArray path = folder + name;
    // stat follows links, so a link to a folder counts as a folder; a name that cannot be stat'ed
    // counts as no folder.
    entry.isFolder = ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
    return entry;
}

bool isDotName(const char* name)
{
    return qstrcmp(name, ".") == 0 || qstrcmp(name, "..") == 0;
}

QString wildcardExpression(const QString& pattern)
{
    QString expression;
    // Every other character is escaped, so "*.jpg" becomes an anchored ".*\.jpg" with a literal
    // dot.
    for (const QChar c : pattern) {
        if (c == u'*')
            expression += QStringLiteral(".*");
        else if (c == u'?')
            expression += u'.';
        else
            expression += QRegularExpression::escape(QString(c));
    }
    return QRegularExpression::anchoredPattern(expression);
}

} // namespace

DirectoryListing readDirectory(const QString& folder)
{
    DirectoryListing listing;
    QByteArray folderBytes = nativePath(folder);
    if (!folderBytes.endsWith('/'))
        folderBytes += '/';
    DIR* directory = ::opendir(folderBytes.constData());
    if (!directory) {
        listing.errorNumber = listingErrorNumber(errno);
        return listing;
    }
    // readdir returns null both at the end and on an error, so errno is cleared before each call
    // and only a non-zero value marks a failure.
    errno = 0;
    while (const dirent* item = ::readdir(directory)) {
        if (!isDotName(item->d_name))
            listing.entries.append(entryFor(folderBytes, QByteArray(item->d_name)));
        errno = 0;
    }
    if (errno != 0)
        listing.errorNumber = listingErrorNumber(errno);
    ::closedir(directory);
    // The names are sorted here because readdir's order depends on the file system.
    std::sort(listing.entries.begin(), listing.entries.end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) {
                  return nameLessThan(a.name, b.name);
              });
    return listing;
}

bool nameLessThan(const QString& left, const QString& right)
{
    // "a" sorts before "B" because letters are compared first; "A" and "a" tie there and are split
    // by exact case, so "A" comes first.
    const int byLetters = left.compare(right, Qt::CaseInsensitive);
    return byLetters != 0 ? byLetters < 0 : left.compare(right, Qt::CaseSensitive) < 0;
}

Wildcard::Wildcard(const QString& pattern)
    : m_matchesAll(pattern == QLatin1String("*.*")),
      m_expression(wildcardExpression(pattern),
                   QRegularExpression::CaseInsensitiveOption
                       | QRegularExpression::DotMatchesEverythingOption)
{
}

bool Wildcard::matches(const QString& name) const
{
    if (m_matchesAll)
        return true;
    // The expression matches whole characters only: a byte that is no UTF-8 stands for one.
    QString letters = name;
    // A position holding an escaped byte gets one replacement character, so "?" matches it and "*"
    // spans it like any letter.
    for (qsizetype i = 0; i < letters.size(); ++i)
        if (escapedByteAt(name, i) >= 0)
            letters[i] = QChar::ReplacementCharacter;
    return m_expression.match(letters).hasMatch();
}

} // namespace pantilo
