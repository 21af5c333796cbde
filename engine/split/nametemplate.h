#pragma once

#include "engine/image/piecegrid.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>

#include <optional>
#include <variant>

namespace pantilo {

// The order pieces are numbered in: row by row from the top left, column by column from the
// top left, or row by row backwards (the last piece is the first number, as a grid of posts
// is uploaded so that it reads right on a profile page).
enum class PieceOrder { Rows, Columns, Reverse };

// "rows", "columns" or "reverse" as PieceOrder; none for any other text.
std::optional<PieceOrder> pieceOrderNamed(const QString& text);

// How pieces are counted: from start on, in the order; rows and columns count from start too.
struct Numbering {
    qint64 start = 1;
    PieceOrder order = PieceOrder::Rows;
};

// The numbering of a start number's text ("1") and an order's ("rows"), or a plain message
// telling which of them is wrong: the start must be a whole number from 0 to 999999999.
std::variant<Numbering, QString> numberingOf(const QString& startText, const QString& orderText);

// The parts of a source's file name that name its pieces. A later source whose pieces would
// take an earlier one's names is a copy: " (2)" then follows {base} and {name}.
struct SourceName {
    QString base; // the file name up to its first dot: "my" for "my.beach.photo.png"
    QString name; // the file name without its last extension: "my.beach.photo"
    qint64 copy = 1;

    static SourceName of(const QString& fileName);
    // " (2)" for copy 2; empty for the first.
    QString copySuffix() const;
};

// Where one piece of a picture lies, as its name tells it.
struct PiecePlace {
    qint64 number = 1; // counted as the numbering says
    qint64 row = 1;    // from the numbering's start
    qint64 column = 1;
    qint64 rows = 1;
    qint64 columns = 1;
    QRect rect; // in the picture as shown, overlap included
};

// The place of piece index (from 0, row by row) of the grid in a picture of that size.
PiecePlace piecePlace(const PieceGrid& grid, const QSize& pictureSize, qint64 index,
                      const Numbering& numbering);

// The decimal text of n, preceded by "0"s up to width characters; never shortened.
QString zeroPadded(qint64 n, int width);

// A pattern for piece file names (without their extension). Fields in braces are filled per
// piece: {base}, {name}, {n}, {row}, {col}, {rows}, {cols}, {x}, {y}, {w}, {h}; a number
// field takes a zero-padded width ({n:4}); "{{" and "}}" stand for the braces themselves.
// The default "{base}_{n:4}" names the six pieces of Holiday.JPG "Holiday_0001" to
// "Holiday_0006".
class NameTemplate {
public:
    NameTemplate();
    // The template of the text, or a plain message telling why it cannot name pieces: it is
    // empty, holds a "/" or a character no file name may have, a field it does not know, or
    // can give two pieces of one picture the same name.
    static std::variant<NameTemplate, QString> parse(const QString& text);

    const QString& text() const { return m_text; }
    bool usesName() const { return m_usesName; }

    // The piece's file name without its extension. A copy's " (2)" follows {base} and
    // {name}, or ends the name when the template holds neither.
    QString pieceName(const SourceName& source, const PiecePlace& place) const;
    // What the pieces of a source share: two sources whose keys are equal would give their
    // pieces the same names. The copy's suffix included.
    QString sourceKey(const SourceName& source) const;
    // A plain message when the pieces of that grid and picture would still share names (a
    // template telling pieces apart by {x} and {y} with an overlap as wide as a cell);
    // empty when every piece gets a name of its own.
    QString clashIn(const PieceGrid& grid, const QSize& pictureSize) const;

    enum class Field { Literal, Base, Name, Number, Row, Column, Rows, Columns, X, Y, W, H };
    struct Part {
        Field field = Field::Literal;
        QString literal; // the text of a literal part
        int width = 0;   // zero padding of a number field
    };

private:
    bool holds(Field field) const;

    QString m_text;
    QVector<Part> m_parts;
    bool m_usesName = false; // holds {name}
};

} // namespace pantilo
