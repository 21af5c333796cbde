/*
 * Builds small HEIC and AVIF files with libheif and checks how the program reads them. It checks
 * that format sniffing goes by content, that the full decoder and the preview decoder show the
 * picture turned only by the file's own orientation, that an embedded ICC profile reaches the
 * decoded image, and that a truncated file raises InvalidPicture. writeHeif paints a red left half
 * and a blue right half, so after a quarter turn the test can tell which half landed where. isRed
 * and isBlue use loose thresholds so lossy coding doesn't break the checks. Each test writes into
 * its own SandBox.
 */
#include "engine/errors/runtimeerror.h"
#include "engine/image/decode/picturedecoder.h"
#include "engine/image/decode/previewdecoder.h"
#include "engine/image/formats/inputformats.h"
#include "tests/support/sandbox.h"

#include <QColorSpace>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <libheif/heif.h>

namespace {

// A picture whose left half is red and right half blue, as stored.
struct HeifFixture {
    // HEVC yields a HEIC file and AV1 an AVIF file; the data rows pair each one with the format
    // the sniffer must report.
    heif_compression_format coding = heif_compression_HEVC;
    int width = 64;
    int height = 32;
    heif_orientation orientation = heif_orientation_normal; // written as irot/imir boxes
    // Left empty, no profile is attached to the image (see the check before
    // heif_image_set_raw_color_profile).
    QByteArray iccProfile;
};

// Returns true only if getting the encoder, creating the image and plane, encoding and writing the
// file all succeed. The && chain stops at the first failure, so later calls never run with a null
// encoder or image, and every allocated handle is released on both paths.
bool writeHeif(const QString& path, const HeifFixture& fixture)
{
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_image* image = nullptr;
    heif_encoding_options* options = heif_encoding_options_alloc();
    bool written =
        heif_context_get_encoder_for_format(context, fixture.coding, &encoder).code == heif_error_Ok
        && heif_image_create(fixture.width, fixture.height, heif_colorspace_RGB,
                             heif_chroma_interleaved_RGB, &image)
                   .code
               == heif_error_Ok
        && heif_image_add_plane(image, heif_channel_interleaved, fixture.width, fixture.height, 8)
                   .code
               == heif_error_Ok;
    // Pixels are filled only once the plane exists; otherwise the failure falls straight through
    // to cleanup.
    if (written) {
        // The results of both calls are ignored, so an encoder that rejects the quality or the
        // chroma parameter still writes the file.
        heif_encoder_set_lossy_quality(encoder, 95);
        heif_encoder_set_parameter(encoder, "chroma", "420");
        int stride = 0;
        // Rows are reached through the returned stride, which may be wider than width × 3 if
        // libheif pads rows.
        uint8_t* rows = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        for (int y = 0; y < fixture.height; ++y) {
            for (int x = 0; x < fixture.width; ++x) {
                // Three bytes per pixel, interleaved; with a stride of 192, pixel (10, 2) starts
                // at byte 2 × 192 + 10 × 3 = 414.
                uint8_t* pixel = rows + y * stride + x * 3;
                // With the default width of 64, columns 0–31 are red and 32–63 blue.
                const bool left = x < fixture.width / 2;
                pixel[0] = left ? 255 : 0;
                pixel[1] = 0;
                pixel[2] = left ? 0 : 255;
            }
        }
        if (!fixture.iccProfile.isEmpty())
            heif_image_set_raw_color_profile(image, "prof", fixture.iccProfile.constData(),
                                             size_t(fixture.iccProfile.size()));
        // Only the orientation is stored in the file; the pixels written above stay unturned.
        options->image_orientation = fixture.orientation;
        written = heif_context_encode_image(context, image, encoder, options, nullptr).code
                      == heif_error_Ok
                  && heif_context_write_to_file(context, QFile::encodeName(path).constData()).code
                         == heif_error_Ok;
    }
    // Options and context are always allocated, but the image and the encoder exist only if their
    // creating calls got that far, hence the null checks.
    heif_encoding_options_free(options);
    if (image)
        heif_image_release(image);
    if (encoder)
        heif_encoder_release(encoder);
    heif_context_free(context);
    return written;
}

// Thresholds of 200 and 60 leave room for the colour drift of lossy coding; green is not checked.
bool isRed(QRgb pixel)
{
    return qRed(pixel) > 200 && qBlue(pixel) < 60;
}

bool isBlue(QRgb pixel)
{
    return qBlue(pixel) > 200 && qRed(pixel) < 60;
}

} // namespace

// Phone pictures (HEIC) and web pictures (AVIF) through libheif: told by their signature,
// shown as the file's own rotation says and never turned again by an EXIF orientation, with
// their colour profile; a damaged file is an invalid picture.
class HeifDecoderTest : public QObject {
    Q_OBJECT

private slots:
    void pictures_areShownAsTheirFilesTurnThem_data();
    void pictures_areShownAsTheirFilesTurnThem();
    void colourProfile_isCarried();
    void damagedFile_isAnInvalidPicture();
};

// Enum values travel as int so no metatype registration is needed for the libheif and program
// enums.
void HeifDecoderTest::pictures_areShownAsTheirFilesTurnThem_data()
{
    QTest::addColumn<int>("coding");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("exifOrientationToo");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("format");
    QTest::newRow("HEIC upright") << int(heif_compression_HEVC) << int(heif_orientation_normal)
                                  << false << "upright.heic" << int(pantilo::InputFormat::Heif);
    QTest::newRow("HEIC turned") << int(heif_compression_HEVC) << int(heif_orientation_rotate_90_cw)
                                 << false << "turned.heic" << int(pantilo::InputFormat::Heif);
    // The upper-case extension and the extra EXIF orientation check that neither the name's case
    // nor a second orientation source changes the result.
    QTest::newRow("HEIC turned, its EXIF saying so too")
        << int(heif_compression_HEVC) << int(heif_orientation_rotate_90_cw) << true << "phone.HEIC"
        << int(pantilo::InputFormat::Heif);
    QTest::newRow("AVIF turned") << int(heif_compression_AV1) << int(heif_orientation_rotate_90_cw)
                                 << false << "web.avif" << int(pantilo::InputFormat::Avif);
}

void HeifDecoderTest::pictures_areShownAsTheirFilesTurnThem()
{
    QFETCH(int, coding);
    QFETCH(int, orientation);
    QFETCH(bool, exifOrientationToo);
    QFETCH(QString, name);
    QFETCH(int, format);
    SandBox box;
    const QString path = box.path(name);
    // Every row uses the 64 × 32 two-half picture with no colour profile.
    QVERIFY(writeHeif(
        path, {heif_compression_format(coding), 64, 32, heif_orientation(orientation), {}}));
    // exiftool's "#" suffix writes the numeric value 6, a quarter turn clockwise in EXIF, on top
    // of the file's own turn. The sizes checked below prove it is not applied a second time. If
    // exiftool can't start, waitForFinished returns false and the test fails.
    if (exifOrientationToo) {
        QProcess tool;
        tool.start(QStringLiteral("exiftool"),
                   {"-q", "-overwrite_original", "-Orientation#=6", "-Make=Pantilo Phone", path});
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), 0);
    }

    // The sniffed format must come from the file's content, because the rows' extensions differ in
    // case.
    QCOMPARE(int(pantilo::sniffInputFormat(path)), format);
    const QImage picture = pantilo::decodePicture(path);
    const QImage preview = pantilo::decodePreview(path, QSize(1000, 1000)).image;

    const bool turned = orientation == heif_orientation_rotate_90_cw;
    // A quarter turn swaps the sides: 64 × 32 stored becomes 32 × 64 shown.
    const QSize shown = turned ? QSize(32, 64) : QSize(64, 32);
    QCOMPARE(picture.size(), shown);
    QCOMPARE(preview.size(), shown);
    // Turned clockwise, the red left half is on top.
    const QPoint redPoint = turned ? QPoint(16, 8) : QPoint(8, 16);
    const QPoint bluePoint = turned ? QPoint(16, 56) : QPoint(56, 16);
    QVERIFY(isRed(picture.pixel(redPoint)));
    QVERIFY(isBlue(picture.pixel(bluePoint)));
    // Only the preview's red half is checked; its size was already compared above.
    QVERIFY(isRed(preview.pixel(redPoint)));
}

// A Display P3 ICC profile produced by Qt is written into an AVIF file. Both the decoded image's
// colour space and the bytes sourceIccProfile returns must parse as Display P3. They are compared
// as colour spaces, not as bytes.
void HeifDecoderTest::colourProfile_isCarried()
{
    SandBox box;
    const QString path = box.path(QStringLiteral("wide.avif"));
    const QByteArray displayP3 = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    QVERIFY(writeHeif(path, {heif_compression_AV1, 64, 32, heif_orientation_normal, displayP3}));

    const QImage picture = pantilo::decodePicture(path);

    QCOMPARE(picture.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
    QCOMPARE(QColorSpace::fromIccProfile(pantilo::sourceIccProfile(path, picture)),
             QColorSpace(QColorSpace::DisplayP3));
}

// A default HEVC 64 × 32 file is cut to two thirds of its size, and decodePicture must throw
// RuntimeError with InvalidPicture rather than return an image.
void HeifDecoderTest::damagedFile_isAnInvalidPicture()
{
    SandBox box;
    const QString path = box.path(QStringLiteral("cut.heic"));
    QVERIFY(writeHeif(path, {}));
    QFile file(path);
    // QFile::resize works on the unopened file by its path.
    QVERIFY(file.resize(file.size() * 2 / 3));

    try {
        pantilo::decodePicture(path);
        // Reached only if decoding returned normally.
        QFAIL("a damaged file decoded");
    } catch (const pantilo::RuntimeError& error) {
        QCOMPARE(error.number(), pantilo::InvalidPicture);
    }
}

QTEST_GUILESS_MAIN(HeifDecoderTest)
#include "tst_heifdecoder.moc"
