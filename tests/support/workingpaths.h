#pragma once

#include <QList>
#include <QRegularExpression>
#include <QStringList>

// The tool's arguments with every working path of a piece ("/out/.a_0001.jpg.pantilo-812-
// 3f9c01.jpg", where the piece is tagged before it gets its name) given as the piece's own
// path ("/out/a_0001.jpg").
inline QStringList withOwnNames(QStringList arguments)
{
    static const QRegularExpression working(
        QStringLiteral("/\\.([^/]+)\\.pantilo-\\d+-[0-9a-f]{8}-[0-9a-f]{6}\\.[A-Za-z]+$"));
    for (QString& argument : arguments)
        argument.replace(working, QStringLiteral("/\\1"));
    return arguments;
}

// Whether the path is a working path too long to carry the piece's name
// ("/out/.pantilo-812-3f9c01.jpg").
inline bool isNamelessWorkingPath(const QString& path)
{
    static const QRegularExpression nameless(
        QStringLiteral("/\\.pantilo-\\d+-[0-9a-f]{8}-[0-9a-f]{6}\\.[A-Za-z]+$"));
    return nameless.match(path).hasMatch();
}

inline QList<QStringList> withOwnNames(const QList<QStringList>& commands)
{
    QList<QStringList> named;
    for (const QStringList& arguments : commands)
        named << withOwnNames(arguments);
    return named;
}
