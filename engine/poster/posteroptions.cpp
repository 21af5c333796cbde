/*
 * Turns the poster options' texts into a PosterRequest, or into the first problem found.
 * readPosterOptions reads the paper, the size, the glue strip and the margin in turn, returning as
 * soon as one fails, and fills in the request's size and lengths only once all have been read;
 * last, posterRequestProblem judges the whole request. Each helper writes the problem and returns
 * an empty optional on failure.
 */
#include "engine/poster/posteroptions.h"

#include <QRegularExpression>

#include <optional>

namespace pantilo {

namespace {

std::optional<double> lengthOption(const QString& option, const QString& text, double fallback,
                                   QString& problem)
{
    // An option not given takes the fallback and leaves problem as it was.
    if (text.isEmpty())
        return fallback;
    const std::optional<double> length = parseLengthMm(text);
    if (!length)
        problem = QStringLiteral("%1: '%2' is not a length with its unit (8mm, 2cm, 1.2m, 40in "
                                 "or 72pt)")
                      .arg(option, text);
    return length;
}

std::optional<PosterSize> sheetsOption(const QString& text, QString& problem)
{
    // One to four digits each side of an x in either case, blanks allowed: "3x2", " 3 X 2 ". A
    // count of 0 passes here and is refused by posterRequestProblem.
    static const QRegularExpression counts(
        QStringLiteral("^\\s*(\\d{1,4})\\s*[xX]\\s*(\\d{1,4})\\s*$"));
    const QRegularExpressionMatch match = counts.match(text);
    if (!match.hasMatch()) {
        problem = QStringLiteral("--pages: '%1' is not sheets across x down (3x2)").arg(text);
        return std::nullopt;
    }
    PosterSize size;
    size.columns = match.captured(1).toInt();
    size.rows = match.captured(2).toInt();
    return size;
}

std::optional<PosterSize> dpiOption(const QString& text, QString& problem)
{
    // Unsigned digits with an optional decimal part and no leading point; 0 passes here and is
    // refused later as not more than 0.
    static const QRegularExpression number(QStringLiteral("^\\s*\\d+(\\.\\d*)?\\s*$"));
    if (!number.match(text).hasMatch()) {
        problem = QStringLiteral("--dpi: '%1' is not a number of dots per inch").arg(text);
        return std::nullopt;
    }
    PosterSize size;
    size.kind = PosterSize::Kind::Dpi;
    size.dotsPerInch = text.trimmed().toDouble();
    return size;
}

std::optional<PosterSize> sizeOption(const PosterOptionTexts& texts, QString& problem)
{
    // Each of the three fixes the scale on its own, so more than one is refused.
    const int given =
        int(!texts.pages.isEmpty()) + int(!texts.posterWidth.isEmpty()) + int(!texts.dpi.isEmpty());
    if (given > 1) {
        problem = QStringLiteral("give one of --pages, --poster-width and --dpi");
        return std::nullopt;
    }
    if (!texts.posterWidth.isEmpty()) {
        const std::optional<double> width =
            lengthOption(QStringLiteral("--poster-width"), texts.posterWidth, 0, problem);
        if (!width)
            return std::nullopt;
        PosterSize size;
        size.kind = PosterSize::Kind::Width;
        size.widthMm = *width;
        return size;
    }
    if (!texts.dpi.isEmpty())
        return dpiOption(texts.dpi, problem);
    // None of the three given: 2 × 2 sheets, read through the same parser.
    return sheetsOption(texts.pages.isEmpty() ? QStringLiteral("2x2") : texts.pages, problem);
}

} // namespace

PosterOptions readPosterOptions(const PosterOptionTexts& texts)
{
    PosterOptions options;
    const std::optional<Paper> paper = parsePaper(texts.paper);
    // An empty --poster matches no name, so a missing paper is refused here as well.
    if (!paper) {
        options.problem = QStringLiteral("--poster: '%1' is no paper this program knows (%2, "
                                         "with ,landscape or ,portrait)")
                              .arg(texts.paper, knownPaperNames());
        return options;
    }
    PosterRequest& request = options.request;
    request.paper = *paper;
    const std::optional<PosterSize> size = sizeOption(texts, options.problem);
    if (!size)
        return options;
    const std::optional<double> glue =
        lengthOption(QStringLiteral("--glue"), texts.glue, request.glueMm, options.problem);
    if (!glue)
        return options;
    const std::optional<double> margin = lengthOption(
        QStringLiteral("--print-margin"), texts.printMargin, request.marginMm, options.problem);
    if (!margin)
        return options;
    // Set only now, so a failed option leaves them at their defaults.
    request.size = *size;
    request.glueMm = *glue;
    request.marginMm = *margin;
    // An empty problem here means the request can be laid out.
    options.problem = posterRequestProblem(request);
    return options;
}

} // namespace pantilo
