#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>

namespace pantilo {

// One name of a folder listing.
struct DirectoryEntry {
    QString name;
    bool validName = true; // false when the name's bytes are not UTF-8
    bool isFolder = false; // a folder, or a link to one
};

// The names of a folder, sorted by name, without "." and "..". errorNumber is 0, or the
// failure: 70 permission denied, 76 path not found, another number otherwise; the names
// read before a failure are kept.
struct DirectoryListing {
    QList<DirectoryEntry> entries;
    int errorNumber = 0;
};

DirectoryListing readDirectory(const QString& folder);

// The order of listings: letters compared in either case, ties broken by exact case, so
// that results do not depend on the file system's order.
bool nameLessThan(const QString& left, const QString& right);

// A listing wildcard: "*" any run of characters, "?" any one character, everything else
// itself, letters in either case ("*.jpg" finds IMG_0001.JPG). "*.*" matches every name,
// also one without a dot.
class Wildcard {
public:
    explicit Wildcard(const QString& pattern);
    bool matches(const QString& name) const;

private:
    bool m_matchesAll;
    QRegularExpression m_expression;
};

} // namespace pantilo
