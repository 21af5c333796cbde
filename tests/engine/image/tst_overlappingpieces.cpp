/*
 * Checks that cutting a picture into tiles or overlapping pieces gives byte-identical files
 * whether PictureCutter is given the JPEG file itself (loadPicture) or an already decoded QImage
 * (setPicture). For BMP and PNG it also checks that each piece equals a plain copy of its
 * rectangle. A synthetic RowSource, whose rows encode their own index, drives BandDecoder
 * directly, so each band's rows can be checked by value and each return to the top counted. A
 * final case addresses single-pixel pieces by indices above 32767.
 */
#include "engine/image/decode/banddecoder.h"
#include "engine/image/decode/picturedecoder.h"
#include "engine/image/encode/bmpwriter.h"
#include "engine/image/encode/jpegwriter.h"
#include "engine/image/picturecutter.h"
#include "tests/support/jpegfixtures.h"
#include "tests/support/piecegrids.h"
#include "tests/support/sandbox.h"

#include <QFile>
#include <QImage>
#include <QTest>

#include <algorithm>
#include <memory>
#include <utility>

using namespace pantilo;

namespace {

// Reads a whole file for byte comparison; a file that cannot be opened yields an empty array.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Rows whose pixels say which row they are; counts how often it goes back to the top.
class CountingRows : public RowSource {
public:
    // Keeps a reference to the caller's counter, so that int must outlive the source; only rewind
    // changes it.
    CountingRows(QSize size, int& rewinds) : m_size(size), m_rewinds(rewinds) {}
    QSize size() const override { return m_size; }
    QImage::Format format() const override { return QImage::Format_RGB32; }
    QByteArray iccProfile() const override { return {}; }
    // Resetting m_next makes the next readRows start again at row 0; it always reports success.
    bool rewind() override
    {
        ++m_rewinds;
        m_next = 0;
        return true;
    }
    // Rows are numbered on from m_next across calls, so reading 64 rows and then 64 more gives
    // rows 0–63 and then 64–127. Each row is its index repeated as a 32-bit RGB32 value: row 257
    // is 0x000101, green 1 and blue 1. Indices below 300 stay within the colour bytes.
    bool readRows(uchar* const* rows, int count) override
    {
        for (int i = 0; i < count; ++i, ++m_next)
            std::fill_n(reinterpret_cast<quint32*>(rows[i]), m_size.width(), quint32(m_next));
        return true;
    }

private:
    QSize m_size;
    int& m_rewinds;
    int m_next = 0;
};

} // namespace

// Registers PieceFormat with the metatype system so it can be a QTest data column read back with
// QFETCH.
Q_DECLARE_METATYPE(PieceFormat)

// Tiles and overlapping pieces: each piece holds the pixels of its rectangle of the
// picture, and a streamed JPEG gives the very files the whole-picture path writes.
class OverlappingPiecesTest : public QObject {
    Q_OBJECT

private slots:
    void pieces_matchTheirRectangles_data();
    void pieces_matchTheirRectangles();
    void overlappingBands_comeFromTheRowsKept_data();
    void overlappingBands_comeFromTheRowsKept();
    void piecesPast32767_areCut();
};

void OverlappingPiecesTest::pieces_matchTheirRectangles_data()
{
    QTest::addColumn<QSize>("counts");
    QTest::addColumn<QSize>("tile");
    QTest::addColumn<int>("overlap");
    QTest::addColumn<PieceFormat>("format");

    // Invalid counts select a tile grid, with the tile column giving the tile; rows that use
    // counts pass an invalid tile instead.
    const QSize tiles(-1, -1);
    // Every layout runs once per output format, with the format's name at the front of the row
    // name so a failure shows which writer differed.
    for (const PieceFormat format : {PieceFormat::Jpeg, PieceFormat::Bmp, PieceFormat::Png}) {
        const char* name = format == PieceFormat::Jpeg  ? "jpeg"
                           : format == PieceFormat::Bmp ? "bmp"
                                                        : "png";
        QTest::addRow("%s, tiles with narrower edges", name)
            << tiles << QSize(64, 48) << 0 << format;
        // With a 10 px overlap, neighbouring pieces share 20 px, 10 from each side.
        QTest::addRow("%s, 3 x 4 overlapping by 10", name)
            << QSize(3, 4) << QSize() << 10 << format;
        QTest::addRow("%s, overlap taller than a strip", name)
            << QSize(2, 2) << QSize() << 90 << format;
        QTest::addRow("%s, tiles overlapping by 7", name) << tiles << QSize(50, 70) << 7 << format;
    }
}

void OverlappingPiecesTest::pieces_matchTheirRectangles()
{
    QFETCH(QSize, counts);
    QFETCH(QSize, tile);
    QFETCH(int, overlap);
    QFETCH(PieceFormat, format);
    SandBox box;
    // Both cutters work from this one generated JPEG, so any difference in their output comes from
    // streaming against holding the picture.
    QVERIFY(!jpegfixture::writeDetailed(box.path("source.jpg"), 200, 330).isEmpty());
    // The fully decoded picture feeds the held cutter and is the reference that each lossless
    // piece is compared with.
    const QImage whole = decodePicture(box.path("source.jpg"));
    PictureCutter streamed;
    streamed.setGrid(gridOf(counts, tile, overlap));
    streamed.loadPicture(box.path("source.jpg"));
    PictureCutter held;
    held.setGrid(gridOf(counts, tile, overlap));
    held.setPicture(whole);

    // The piece count and every rectangle come from the streamed cutter's grid, measured on the
    // decoded size, so both cutters are asked for the same indices.
    const qint64 count = streamed.grid().pieceCount(whole.size());
    for (int index = 0; index < count; ++index) {
        const QRect rect = streamed.cellRect(index, whole.size());
        const QString piece = box.path(QStringLiteral("streamed%1").arg(index));
        const QString expected = box.path(QStringLiteral("whole%1").arg(index));
        // Same format and quality 85 for both cutters, so equal bytes require pixel-identical
        // input to the encoder.
        streamed.writeCell(index, piece, format, 85);
        held.writeCell(index, expected, format, 85);
        QCOMPARE(fileBytes(piece), fileBytes(expected));
        // JPEG is lossy, so only BMP and PNG are decoded back and compared with the rectangle
        // copied from the whole picture; converting both sides to RGB32 removes differences in the
        // formats the reader and the copy report.
        if (format != PieceFormat::Jpeg)
            QCOMPARE(QImage(piece).convertToFormat(QImage::Format_RGB32),
                     whole.copy(rect).convertToFormat(QImage::Format_RGB32));
    }
}

using Bands = QList<std::pair<int, int>>; // top and height of each band asked for, in order

// The next row of overlapping pieces begins above the rows decoded so far: its first rows
// come from those kept, and the picture is not decoded again from its top. Only a band that
// begins above every row kept goes back to the top.
void OverlappingPiecesTest::overlappingBands_comeFromTheRowsKept_data()
{
    // Columns: how many rows the decoder keeps, the bands asked for in order, and how many rewinds
    // the source must see.
    QTest::addColumn<int>("rowsKept");
    QTest::addColumn<Bands>("bands");
    QTest::addColumn<int>("rewinds");
    // With 40 rows kept, the band at 80 starts 40 rows above the 120 already decoded and the band
    // at 150 starts 30 rows above 180, both inside the kept rows; the last band ends at row 300,
    // the source's bottom.
    QTest::newRow("cells as tall as the bands")
        << 40 << Bands{{0, 64}, {64, 56}, {80, 64}, {144, 36}, {150, 150}} << 0;
    // Strips of 64 rows, 200 rows kept: the ring wraps several times.
    QTest::newRow("strips under the rows kept")
        << 200 << Bands{{0, 64},  {64, 64},  {128, 64}, {192, 64}, {256, 20},
                        {76, 64}, {140, 64}, {204, 64}, {268, 32}}
        << 0;
    // 192 rows decoded with 100 kept leaves rows 92–191, so a band at 92 is the highest that still
    // needs no rewind.
    QTest::newRow("a band right at the rows kept's top")
        << 100 << Bands{{0, 64}, {64, 64}, {128, 64}, {92, 64}, {156, 100}} << 0;
    // After 128 rows with 50 kept, rows 78–127 remain; the band at 77 starts one row above them
    // and causes the single rewind, and the band at 141 then carries on where that band ended.
    QTest::newRow("a band above the rows kept")
        << 50 << Bands{{0, 64}, {64, 64}, {77, 64}, {141, 64}} << 1;
}

void OverlappingPiecesTest::overlappingBands_comeFromTheRowsKept()
{
    QFETCH(int, rowsKept);
    QFETCH(Bands, bands);
    QFETCH(int, rewinds);
    int rewound = 0;
    // An 8-pixel-wide, 300-row source that shares rewound by reference and counts its rewinds in
    // it.
    BandDecoder decoder(std::make_unique<CountingRows>(QSize(8, 300), rewound));
    decoder.setRowsKept(rowsKept);
    for (const auto& [top, height] : std::as_const(bands)) {
        const QImage band = decoder.band(top, height, 0);
        // Column 3 of each row must hold the absolute picture row, top + row; the mask drops the
        // alpha byte that pixel() reports as 0xff for RGB32.
        for (int row = 0; row < height; ++row)
            QCOMPARE(band.pixel(3, row) & 0xffffff, quint32(top + row));
    }
    // Each table row expects no rewind for its first band at row 0, so only the returns to the top
    // caused by bands above the kept rows are counted.
    QCOMPARE(rewound, rewinds);
}

void OverlappingPiecesTest::piecesPast32767_areCut()
{
    // Each pixel holds its own coordinates, x in red and y in green, which fit in a byte because
    // the picture is 182 px square.
    QImage picture(182, 182, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x, y, 7));
    PictureCutter cutter;
    // 182 rows by 182 columns on a 182 px square picture makes 33,124 pieces of one pixel each.
    cutter.setRows(182);
    cutter.setColumns(182);
    cutter.setPicture(picture);
    // Index 33123 is 182 × 181 + 181, so it is row 181, column 181: the last pixel.
    QCOMPARE(cutter.cellRect(33123, picture.size()), QRect(181, 181, 1, 1));
    // Index 32768 is 182 × 180 + 8, so its piece is the pixel at column 8, row 180, which holds
    // red 8 and green 180.
    QCOMPARE(cutter.cell(32768).pixel(0, 0), qRgb(8, 180, 7));
}

QTEST_GUILESS_MAIN(OverlappingPiecesTest)
#include "tst_overlappingpieces.moc"
