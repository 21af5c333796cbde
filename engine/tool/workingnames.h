#pragma once

#include <QHash>
#include <QString>

namespace pantilo {

// The pieces of a run that are tagged under a hidden working name and renamed to their own
// name once their tags are in: a piece is never seen under its name without its tags, and a
// run killed in the middle leaves at most hidden files, which a later run removes.
class WorkingNames {
public:
    // The working path for a piece bound for path (see hiddenWorkingPath); path itself for a
    // BMP piece, which the tool cannot tag, and where a folder stands.
    QString make(const QString& path);
    // The working path the piece bound for path was given; path itself when it got none.
    QString workingPathOf(const QString& path) const { return m_working.value(path, path); }
    // Working paths below are as the tool is given them (toolPathArgument).
    // The name the piece at a working path is bound for; empty when it has no working name.
    QString finalPathOf(const QString& working) const { return m_final.value(working); }
    // Gives the piece at the working path its own name; the reason when that failed (the
    // piece is then removed), empty when it worked or the path is no working path.
    QString name(const QString& working);
    // Removes the pieces never named (their tags were never carried out).
    void discardUnnamed();

private:
    void forget(const QString& working);

    QHash<QString, QString> m_working; // by the path a piece is bound for
    QHash<QString, QString> m_final;   // by the working path as the tool is given it
};

// Whether a piece is one the tool cannot tag (a BMP, by its extension).
bool isUntaggablePiece(const QString& path);

} // namespace pantilo
