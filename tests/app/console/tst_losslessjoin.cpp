#include "tests/app/console/pantiloprocess.h"
#include "tests/support/jpegfixtures.h"
#include "tests/support/sandbox.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(jpegfixture::Layout)

namespace {

QString exifTool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("exiftool"), arguments);
    tool.waitForFinished(60000);
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

QString tagOf(const QString& path, const QString& tag)
{
    return exifTool({QStringLiteral("-s3"), QStringLiteral("-n"), QLatin1Char('-') + tag, path});
}

// A tagged JPEG source of 203 × 157 px (partial blocks at the right and bottom) in the box,
// as a camera leaves it: its make, model and date, and the size of the photo it came from.
QString writeTaggedSource(const SandBox& box, jpegfixture::Layout layout, bool fullColour)
{
    const QImage picture = jpegfixture::detailedImage(203, 157);
    jpegfixture::Compression settings;
    settings.width = picture.width();
    settings.height = picture.height();
    settings.configure = [&](jpeg_compress_struct& info) {
        jpegfixture::detail::applyLayout(info, layout);
        for (int c = 0; fullColour && c < 3; ++c)
            info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    };
    std::vector<uchar> row;
    const QString path = box.path(QStringLiteral("a.jpg"));
    jpegfixture::compressToFile(path, settings, [&](int y) {
        jpegfixture::detail::fillRow(picture, y, jpegfixture::Layout::Colour420, row);
        return row.data();
    });
    exifTool({"-q", "-overwrite_original", "-Make=Pantilo Test", "-Model=Block Camera",
              "-DateTimeOriginal=2024:05:06 07:08:09", "-ExifImageWidth=4000",
              "-ExifImageHeight=3000", path});
    return path;
}

} // namespace

// A JPEG cut with --lossless and --manifest, joined again with --join into a JPEG file:
// through the real program and the real ExifTool.
class LosslessJoinTest : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_givesTheSourcesPixelsAndTags_data();
    void roundTrip_givesTheSourcesPixelsAndTags();
    void missingSource_joinsWithoutTagsAndSaysSo();
};

void LosslessJoinTest::roundTrip_givesTheSourcesPixelsAndTags_data()
{
    QTest::addColumn<jpegfixture::Layout>("layout");
    QTest::addColumn<bool>("fullColour");
    QTest::newRow("4:2:0") << jpegfixture::Layout::Colour420 << false;
    QTest::newRow("4:4:4, restart markers") << jpegfixture::Layout::Restarts << true;
}

void LosslessJoinTest::roundTrip_givesTheSourcesPixelsAndTags()
{
    QFETCH(jpegfixture::Layout, layout);
    QFETCH(bool, fullColour);
    SandBox box;
    box.fill({QStringLiteral("out/")});
    const QString source = writeTaggedSource(box, layout, fullColour);
    QTemporaryDir temp;

    const Outcome split = runPantilo(
        {"--split", "--lossless", "--manifest", "-r", "2", "-c", "3", "-o", "out", "a.jpg"},
        box.path(), temp.path());
    QCOMPARE(split.exitCode, 0);
    QFile manifest(box.path(QStringLiteral("out/a.pieces.json")));
    QVERIFY(manifest.open(QIODevice::ReadOnly));
    const QByteArray record = manifest.readAll();
    QVERIFY(record.contains("\"blockAligned\": true"));
    QVERIFY(record.contains("\"version\": 2"));
    QCOMPARE(record.count("\"blocks\": \"blake2b:"), 6);

    const Outcome join = runPantilo({"--join", "out/a.pieces.json", "-o", "joined.jpg", "-q", "20"},
                                    box.path(), temp.path());

    QCOMPARE(join.exitCode, 0);
    QCOMPARE(join.err, QString());
    const QString joined = box.path(QStringLiteral("joined.jpg"));
    QCOMPARE(QImage(joined), QImage(source)); // the very blocks: -q does not apply
    QCOMPARE(tagOf(joined, QStringLiteral("Make")), QStringLiteral("Pantilo Test"));
    QCOMPARE(tagOf(joined, QStringLiteral("Model")), QStringLiteral("Block Camera"));
    QCOMPARE(tagOf(joined, QStringLiteral("DateTimeOriginal")),
             QStringLiteral("2024:05:06 07:08:09"));
    QCOMPARE(tagOf(joined, QStringLiteral("ImageWidth")), QStringLiteral("203"));
    QCOMPARE(tagOf(joined, QStringLiteral("ImageHeight")), QStringLiteral("157"));
    // As on a piece: no size of another picture, no thumbnail.
    QCOMPARE(tagOf(joined, QStringLiteral("ExifImageWidth")), QString());
    QCOMPARE(tagOf(joined, QStringLiteral("ThumbnailImage")), QString());
    QCOMPARE(fileNames(box.path()), QStringList({"a.jpg", "joined.jpg"})); // no working name left
    QCOMPARE(fileNames(temp.path()), QStringList());
}

// A join whose source is gone writes the picture and says in one line that the tags were
// not copied; the exit status is 1, as for a split whose tags were not copied.
void LosslessJoinTest::missingSource_joinsWithoutTagsAndSaysSo()
{
    SandBox box;
    box.fill({QStringLiteral("out/")});
    writeTaggedSource(box, jpegfixture::Layout::Colour420, false);
    QTemporaryDir temp;
    QCOMPARE(runPantilo({"--split", "--lossless", "--manifest", "-r", "2", "-c", "2", "-o", "out",
                         "a.jpg"},
                        box.path(), temp.path())
                 .exitCode,
             0);
    const QImage source(box.path(QStringLiteral("a.jpg")));
    QVERIFY(QFile::remove(box.path(QStringLiteral("a.jpg"))));

    const Outcome join =
        runPantilo({"--join", "out/a.pieces.json", "-o", "joined.jpg"}, box.path(), temp.path());

    QCOMPARE(join.exitCode, 1);
    QCOMPARE(join.errLines().size(), 1);
    QCOMPARE(join.errLines().value(0),
             QStringLiteral("pantilo: joined.jpg: metadata not copied (the source %1 is missing)")
                 .arg(box.path(QStringLiteral("a.jpg"))));
    QCOMPARE(QImage(box.path(QStringLiteral("joined.jpg"))), source);
    QCOMPARE(tagOf(box.path(QStringLiteral("joined.jpg")), QStringLiteral("Make")), QString());
}

QTEST_GUILESS_MAIN(LosslessJoinTest)
#include "tst_losslessjoin.moc"
