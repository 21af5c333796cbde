/*
 * Parses a file-name template such as "{base}_{n:4}" into literal and field parts, checks that it
 * can tell every piece of a picture apart, and fills it in for one piece. A Numbering holds the
 * start and order that piecePlace turns into a piece's number, row and column. pieceName then pads
 * the number fields and adds a copy's " (2)" suffix. SourceName splits a file name at its first
 * dot for base and its last dot for name. sourceKey and clashIn tell what the template keeps apart
 * across copies and across overlapping pieces.
 */
#include "engine/split/nametemplate.h"

#include <utility>

namespace pantilo {

namespace {

using Field = NameTemplate::Field;
using Part = NameTemplate::Part;

// fieldPart refuses any width outside 1 to this value.
constexpr int WidestPadding = 18;          // digits of the largest number a field can hold
constexpr qint64 LargestStart = 999999999; // far from where numbers would overflow

struct FieldName {
    const char* name;
    Field field;
};

// Matching is exact and case-sensitive, so {N} or {Row} is an unknown field.
constexpr FieldName FieldNames[] = {
    {"base", Field::Base},  {"name", Field::Name}, {"n", Field::Number},     {"row", Field::Row},
    {"col", Field::Column}, {"rows", Field::Rows}, {"cols", Field::Columns}, {"x", Field::X},
    {"y", Field::Y},        {"w", Field::W},       {"h", Field::H},
};

std::optional<Field> fieldNamed(const QString& name)
{
    for (const FieldName& known : FieldNames) {
        if (name == QLatin1String(known.name))
            return known.field;
    }
    return std::nullopt;
}

bool isTextField(Field field)
{
    return field == Field::Base || field == Field::Name;
}

QString quoted(const QString& text)
{
    return u'"' + text + u'"';
}

// A field's text between its braces ("n:4") as a part, or the message that refuses it.
std::variant<Part, QString> fieldPart(const QString& inside, const QString& text)
{
    // Only the first colon splits the name from the width, so "n:4:2" asks for the width "4:2" and
    // is refused.
    const qsizetype colon = inside.indexOf(u':');
    const QString name = colon < 0 ? inside : inside.left(colon);
    const std::optional<Field> field = fieldNamed(name);
    if (!field)
        return QStringLiteral("The name template %1 holds the unknown field {%2}; the fields are "
                              "{base}, {name}, {n}, {row}, {col}, {rows}, {cols}, {x}, {y}, {w} "
                              "and {h}.")
            .arg(quoted(text), name);
    // A width of 0 means no padding.
    Part part{*field, {}, 0};
    if (colon < 0)
        return part;
    if (isTextField(*field))
        return QStringLiteral("In the name template %1, {%2} takes no width; only the number "
                              "fields do, as in {n:4}.")
            .arg(quoted(text), name);
    bool isNumber = false;
    // Example: {n:4} pads 7 to "0007"; {n:0} and {n:19} are refused.
    part.width = inside.mid(colon + 1).toInt(&isNumber);
    if (!isNumber || part.width < 1 || part.width > WidestPadding)
        return QStringLiteral("In the name template %1, the width in {%2} is not a number from 1 "
                              "to %3.")
            .arg(quoted(text), inside)
            .arg(WidestPadding);
    return part;
}

// The characters a file name may not hold: the folder separator and the null character.
QString forbiddenCharacterProblem(const QString& text)
{
    // Checked on the whole text before parsing, so a slash anywhere, even inside braces, gets this
    // message.
    if (text.contains(u'/'))
        return QStringLiteral("The name template %1 holds \"/\": a piece's name cannot hold a "
                              "folder.")
            .arg(quoted(text));
    if (text.contains(QChar(0)))
        return QStringLiteral("The name template holds a null character, which no file name may "
                              "hold.");
    return {};
}

// The parts of the text, or the message that refuses it.
std::variant<QVector<Part>, QString> partsOf(const QString& text)
{
    QVector<Part> parts;
    QString literal;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar c = text.at(at);
        // Doubled braces stand for one brace: "{{n}}" gives the literal text "{n}".
        const bool doubled = at + 1 < text.size() && text.at(at + 1) == c;
        if ((c == u'{' || c == u'}') && doubled) {
            literal += c;
            ++at;
            continue;
        }
        // A lone "}" is met only outside a field, because a field's closing brace is stepped over
        // by at = end.
        if (c == u'}')
            return QStringLiteral("The name template %1 has a \"}\" with no \"{\" before it; "
                                  "write \"}}\" for the brace itself.")
                .arg(quoted(text));
        if (c != u'{') {
            literal += c;
            continue;
        }
        // A field ends at the first "}" after it, so "{n{x}" reads the field name "n{x" and is
        // refused as unknown.
        const qsizetype end = text.indexOf(u'}', at);
        if (end < 0)
            return QStringLiteral("The name template %1 has a \"{\" with no \"}\" after it; "
                                  "write \"{{\" for the brace itself.")
                .arg(quoted(text));
        auto part = fieldPart(text.mid(at + 1, end - at - 1), text);
        if (auto* problem = std::get_if<QString>(&part))
            return *problem;
        // Pending literal text is flushed before the field, so parts keep the template's order;
        // std::exchange also empties literal.
        if (!literal.isEmpty())
            parts.append(Part{Field::Literal, std::exchange(literal, {}), 0});
        parts.append(std::get<Part>(part));
        at = end;
    }
    if (!literal.isEmpty())
        parts.append(Part{Field::Literal, literal, 0});
    return parts;
}

// Row and column already include the start; x, y, w and h come from the piece's rectangle.
// Literal, Base and Name are handled in pieceName and never need a number here.
qint64 numberOf(Field field, const PiecePlace& place)
{
    switch (field) {
    case Field::Number:
        return place.number;
    case Field::Row:
        return place.row;
    case Field::Column:
        return place.column;
    case Field::Rows:
        return place.rows;
    case Field::Columns:
        return place.columns;
    case Field::X:
        return place.rect.x();
    case Field::Y:
        return place.rect.y();
    case Field::W:
        return place.rect.width();
    case Field::H:
        return place.rect.height();
    default:
        return 0;
    }
}

} // namespace

std::optional<PieceOrder> pieceOrderNamed(const QString& text)
{
    if (text == QLatin1String("rows"))
        return PieceOrder::Rows;
    if (text == QLatin1String("columns"))
        return PieceOrder::Columns;
    if (text == QLatin1String("reverse"))
        return PieceOrder::Reverse;
    return std::nullopt;
}

std::variant<Numbering, QString> numberingOf(const QString& startText, const QString& orderText)
{
    bool isNumber = false;
    // Blanks around the start are allowed. The upper bound keeps the start plus any index far from
    // overflow.
    const qint64 start = startText.trimmed().toLongLong(&isNumber);
    if (!isNumber || start < 0 || start > LargestStart)
        return QStringLiteral("The start number \"%1\" is not a whole number from 0 to %2.")
            .arg(startText)
            .arg(LargestStart);
    const std::optional<PieceOrder> order = pieceOrderNamed(orderText);
    if (!order)
        return QStringLiteral("The order \"%1\" is not rows, columns or reverse.").arg(orderText);
    return Numbering{start, *order};
}

SourceName SourceName::of(const QString& fileName)
{
    // Example: "Holiday.v2.jpg" gives the base "Holiday" and the name "Holiday.v2"; "notes" gives
    // "notes" for both. A hidden file's base is empty, since its first dot is at 0.
    const qsizetype firstDot = fileName.indexOf(u'.');
    // A leading dot hides a file; it starts no extension (".profile" has none).
    const qsizetype lastDot = fileName.lastIndexOf(u'.');
    // The count test asks whether the part before the last dot holds anything but dots. So "..x"
    // has no extension, "a.b" does, and ".profile" fails lastDot > 0.
    const bool hasExtension = lastDot > 0 && fileName.left(lastDot).count(u'.') < lastDot;
    return SourceName{firstDot < 0 ? fileName : fileName.left(firstDot),
                      hasExtension ? fileName.left(lastDot) : fileName, 1};
}

QString SourceName::copySuffix() const
{
    // Copy 1 adds nothing; copy 3 gives " (3)".
    return copy < 2 ? QString() : QStringLiteral(" (%1)").arg(copy);
}

PiecePlace piecePlace(const PieceGrid& grid, const QSize& pictureSize, qint64 index,
                      const Numbering& numbering)
{
    PiecePlace place;
    place.rows = grid.rowsIn(pictureSize);
    place.columns = grid.columnsIn(pictureSize);
    // index runs row by row, so the row and column come from it whatever the numbering order.
    const qint64 row = index / place.columns;
    const qint64 column = index % place.columns;
    place.row = numbering.start + row;
    place.column = numbering.start + column;
    switch (numbering.order) {
    case PieceOrder::Rows:
        place.number = numbering.start + index;
        break;
    case PieceOrder::Columns:
        // Columns order counts down each column first. Example with 2 rows, 3 columns and start 1:
        // index 1 (row 0, column 1) gets 1 + 1 × 2 + 0 = 3, and index 4 (row 1, column 1) gets 4.
        place.number = numbering.start + column * place.rows + row;
        break;
    case PieceOrder::Reverse:
        // Reverse gives the last index the start: with 6 pieces from 1, index 0 is 6 and index 5
        // is 1.
        place.number = numbering.start + place.rows * place.columns - 1 - index;
        break;
    }
    place.rect = grid.pieceRect(index, pictureSize);
    return place;
}

QString zeroPadded(qint64 n, int width)
{
    QString text = QString::number(n);
    // The width is only a minimum: 12345 with width 4 stays "12345".
    if (text.size() < width)
        text.prepend(QString(width - text.size(), u'0'));
    return text;
}

// Built to match what parse gives for "{base}_{n:4}", without parsing it.
NameTemplate::NameTemplate()
    : m_text(QStringLiteral("{base}_{n:4}")), m_parts{Part{Field::Base, {}, 0},
                                                      Part{Field::Literal, QStringLiteral("_"), 0},
                                                      Part{Field::Number, {}, 4}}
{
}

std::variant<NameTemplate, QString> NameTemplate::parse(const QString& text)
{
    // The checks run in order: empty text, forbidden characters, braces and fields, then whether
    // names stay unique. Only the first problem found is returned.
    if (text.isEmpty())
        return QStringLiteral("The name template is empty; the default is {base}_{n:4}.");
    const QString forbidden = forbiddenCharacterProblem(text);
    if (!forbidden.isEmpty())
        return forbidden;
    auto parts = partsOf(text);
    if (auto* problem = std::get_if<QString>(&parts))
        return *problem;
    NameTemplate parsed;
    parsed.m_text = text;
    parsed.m_parts = std::get<QVector<Part>>(std::move(parts));
    // Cached because pieceName and sourceKey both ask whether {name} is used.
    parsed.m_usesName = parsed.holds(Field::Name);
    const bool rowsApart = parsed.holds(Field::Row) || parsed.holds(Field::Y);
    const bool columnsApart = parsed.holds(Field::Column) || parsed.holds(Field::X);
    // Names stay unique within a picture with {n}, or with a field that varies by row and one that
    // varies by column. "{base}_{row}_{x}" passes; "{base}_{row}" is refused.
    if (!parsed.holds(Field::Number) && !(rowsApart && columnsApart))
        return QStringLiteral("The name template %1 can give two pieces of one picture the same "
                              "name; it needs {n}, or {row} and {col}, or {x} and {y}.")
            .arg(quoted(text));
    return parsed;
}

QString NameTemplate::pieceName(const SourceName& source, const PiecePlace& place) const
{
    QString name;
    for (const Part& part : m_parts) {
        switch (part.field) {
        case Field::Literal:
            name += part.literal;
            break;
        case Field::Base:
            name += source.base + source.copySuffix();
            break;
        case Field::Name:
            name += source.name + source.copySuffix();
            break;
        default:
            name += zeroPadded(numberOf(part.field, place), part.width);
        }
    }
    // With neither {base} nor {name}, the copy suffix goes at the end, so copy 2's pieces do not
    // take copy 1's names.
    if (!holds(Field::Base) && !m_usesName)
        name += source.copySuffix();
    return name;
}

QString NameTemplate::sourceKey(const SourceName& source) const
{
    // The base name is where the name stops at its first dot: names equal, bases equal.
    if (m_usesName)
        return source.name + source.copySuffix();
    if (holds(Field::Base))
        return source.base + source.copySuffix();
    // With neither field, sources differ in key only by their copy suffix, which is empty for the
    // first copy.
    return source.copySuffix();
}

QString NameTemplate::clashIn(const PieceGrid& grid, const QSize& pictureSize) const
{
    // {n} tells every piece apart. Without it, a direction is reported when its {col} or {row} is
    // missing, it has more than one piece, and the overlap reaches the cell's size in it. Example:
    // cells 100 px wide with an overlap of 100 and no {col} give the message.
    if (holds(Field::Number))
        return {};
    const QSize cell = grid.cellSize(pictureSize);
    const bool columnsClash =
        !holds(Field::Column) && grid.columnsIn(pictureSize) > 1 && grid.overlap() >= cell.width();
    const bool rowsClash =
        !holds(Field::Row) && grid.rowsIn(pictureSize) > 1 && grid.overlap() >= cell.height();
    if (!columnsClash && !rowsClash)
        return {};
    return QStringLiteral("The name template %1 tells pieces apart by {x} and {y}, which an "
                          "overlap of %2 px gives two pieces alike; use {n}, or {row} and {col}.")
        .arg(quoted(m_text))
        .arg(grid.overlap());
}

bool NameTemplate::holds(Field field) const
{
    for (const Part& part : m_parts) {
        if (part.field == field)
            return true;
    }
    return false;
}

} // namespace pantilo
