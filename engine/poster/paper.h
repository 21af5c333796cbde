#pragma once

#include <QPageSize>
#include <QSizeF>
#include <QString>

#include <optional>

namespace pantilo {

// Which way up the sheets go through the printer; Either lets the poster's layout pick the
// one that needs fewer sheets.
enum class SheetTurn { Either, Portrait, Landscape };

// A paper size the poster is printed on.
struct Paper {
    QString name; // as the user reads it: "A4", "Letter"
    QPageSize::PageSizeId pageSize = QPageSize::A4;
    QSizeF portraitMm; // width × height of the sheet held upright
    SheetTurn turn = SheetTurn::Either;
};

// The paper named by text, a name from A0 to A6, Letter, Legal or Tabloid in any case, with
// ",landscape" or ",portrait" after it when the sheets' direction is fixed ("a3,landscape").
// Empty for any other text.
std::optional<Paper> parsePaper(const QString& text);

// The paper names parsePaper knows, for a message: "A0, A1, …, Letter, Legal, Tabloid".
QString knownPaperNames();

// A length written with its unit, in millimetres: "8mm", "1.2m", "40in", "2cm", "72pt"
// (blanks around the number allowed, "." as the decimal point). Empty for a length without
// a unit, a negative one or anything else.
std::optional<double> parseLengthMm(const QString& text);

} // namespace pantilo
