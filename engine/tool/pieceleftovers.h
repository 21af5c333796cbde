#pragma once

#include <QSet>
#include <QString>

namespace pantilo {

// The pieces a tool command may still leave something beside: its temporary file
// ("<piece>_exiftool_tmp") when stopped in the middle of writing, and the backup
// ("<piece>_original") until the backup delete has run.
class PieceLeftovers {
public:
    // A command that writes the piece is on its way.
    void expect(const QString& piece) { m_pieces.insert(piece); }
    // The piece's commands are through: nothing of theirs is left beside it.
    void settled(const QString& piece) { m_pieces.remove(piece); }
    bool expected(const QString& piece) const { return m_pieces.contains(piece); }
    // Removes what is left beside every piece still expected.
    void removeAll();

    // Removes what the tool left beside the piece. A backup with no piece beside it is the
    // piece itself, caught between the tool's two renames: it is put back.
    static void removeBeside(const QString& piece);

private:
    QSet<QString> m_pieces;
};

} // namespace pantilo
