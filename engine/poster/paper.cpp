/*
 * Turns the user's text into a paper and into lengths by looking names and unit suffixes up in two
 * fixed tables. parsePaper splits off an optional direction after a comma and matches the name in
 * any case; parseLengthMm takes the first unit whose suffix ends the text and scales a plain
 * decimal number by it. Both give an empty optional for anything they cannot read.
 */
#include "engine/poster/paper.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>

namespace pantilo {

namespace {

struct PaperEntry {
    const char* name;
    QPageSize::PageSizeId pageSize;
    double widthMm;
    double heightMm;
};

// Each size in millimetres with the sheet upright, width first; knownPaperNames lists them in this
// order.
constexpr std::array<PaperEntry, 10> Papers{{
    {"A0", QPageSize::A0, 841, 1189},
    {"A1", QPageSize::A1, 594, 841},
    {"A2", QPageSize::A2, 420, 594},
    {"A3", QPageSize::A3, 297, 420},
    {"A4", QPageSize::A4, 210, 297},
    {"A5", QPageSize::A5, 148, 210},
    {"A6", QPageSize::A6, 105, 148},
    {"Letter", QPageSize::Letter, 215.9, 279.4},
    {"Legal", QPageSize::Legal, 215.9, 355.6},
    {"Tabloid", QPageSize::Tabloid, 279.4, 431.8},
}};

struct LengthUnit {
    const char* suffix;
    double millimetres;
};

// Longer suffixes first, so that "mm" is not read as "m".
constexpr std::array<LengthUnit, 5> Units{{
    {"mm", 1.0},
    {"cm", 10.0},
    {"in", 25.4},
    {"pt", 25.4 / 72.0},
    {"m", 1000.0},
}};

std::optional<SheetTurn> parseTurn(const QString& text)
{
    // Only a null text, meaning no comma was given, picks Either: "a4," gives an empty but not
    // null second part, which matches neither word and is refused.
    if (text.isNull())
        return SheetTurn::Either;
    const QString turn = text.trimmed().toLower();
    if (turn == QLatin1String("portrait"))
        return SheetTurn::Portrait;
    if (turn == QLatin1String("landscape"))
        return SheetTurn::Landscape;
    return std::nullopt;
}

} // namespace

std::optional<Paper> parsePaper(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() > 2)
        return std::nullopt;
    const std::optional<SheetTurn> turn = parseTurn(parts.size() == 2 ? parts[1] : QString());
    if (!turn)
        return std::nullopt;
    const QString name = parts[0].trimmed();
    for (const PaperEntry& entry : Papers) {
        // The returned name comes from the table, so "a3" gives "A3".
        if (name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return Paper{QLatin1String(entry.name), entry.pageSize,
                         QSizeF(entry.widthMm, entry.heightMm), *turn};
    }
    return std::nullopt;
}

QString knownPaperNames()
{
    QStringList names;
    for (const PaperEntry& entry : Papers)
        names << QLatin1String(entry.name);
    return names.join(QLatin1String(", "));
}

std::optional<double> parseLengthMm(const QString& text)
{
    const QString length = text.trimmed().toLower();
    for (const LengthUnit& unit : Units) {
        const QLatin1String suffix(unit.suffix);
        // The first suffix that ends the text decides: "2cm" meets "cm" before "m" and gives 20
        // mm; were "m" tried first, "2c" would be refused.
        if (!length.endsWith(suffix))
            continue;
        const QString number = length.chopped(suffix.size()).trimmed();
        // Digits and at most one point only, so a sign or an exponent is refused: "-5mm" and
        // "1e3mm" give nothing, "1.2 m" gives 1200.
        const bool plain =
            !number.isEmpty() && number.count(QLatin1Char('.')) <= 1
            && std::all_of(number.begin(), number.end(), [](QChar c) {
                   return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.');
               });
        bool converted = false;
        const double value = number.toDouble(&converted);
        if (!plain || !converted || !std::isfinite(value))
            return std::nullopt;
        return value * unit.millimetres;
    }
    // No suffix matched: a bare "8" ends here.
    return std::nullopt;
}

} // namespace pantilo
