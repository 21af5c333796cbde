#include "tests/app/console/pantiloprocess.h"
#include "tests/app/console/taggedpieces.h"
#include "tests/support/sandbox.h"

#include <QFile>
#include <QTest>

// The metadata tool's faults between processes, through the built program: what its output
// holds, how runs judge each other's files, and what a stopped or killed run leaves.

namespace {

QStringList splitArguments(const QString& format, const QStringList& pictures)
{
    return QStringList{QStringLiteral("--split"),
                       QStringLiteral("-r"),
                       QStringLiteral("2"),
                       QStringLiteral("-c"),
                       QStringLiteral("2"),
                       QStringLiteral("-f"),
                       format,
                       QStringLiteral("-o"),
                       QStringLiteral("out")}
           + pictures;
}

} // namespace

class ToolFaultsTest : public QObject {
    Q_OBJECT

private slots:
    void endMarkersInNamesAndValues_leaveNoPieceUntagged_data();
    void endMarkersInNamesAndValues_leaveNoPieceUntagged();
};

void ToolFaultsTest::endMarkersInNamesAndValues_leaveNoPieceUntagged_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("comment");

    // The tool warns about a PNG's text that does not inflate, naming the file.
    const QString plain = QStringLiteral("plain");
    QTest::newRow("high mark in a warned PNG's name")
        << QStringLiteral("shot{ready9999}.png") << "PNG" << plain;
    QTest::newRow("first mark in a warned PNG's name")
        << QStringLiteral("a{ready1}.png") << "PNG" << plain;
    QTest::newRow("bare mark as a JPEG's name") << QStringLiteral("{ready}.jpg") << "JPEG" << plain;
    QTest::newRow("marks on lines of their own in a value")
        << QStringLiteral("b.jpg") << "JPEG" << QStringLiteral("x\n{ready1}\n{ready2}\n{ready}\n");
    QTest::newRow("marks on lines of their own in a warned name and a value")
        << QStringLiteral("{ready2}\n{ready3}\n.png") << "PNG" << QStringLiteral("{ready4}\n");
}

void ToolFaultsTest::endMarkersInNamesAndValues_leaveNoPieceUntagged()
{
    QFETCH(QString, name);
    QFETCH(QString, format);
    QFETCH(QString, comment);
    SandBox box;
    box.fill({QStringLiteral("out/"), QStringLiteral("temp/")});
    const QByteArray formatName = format.toLatin1();
    const QString picture = box.writeImage(name, 120, 80, formatName.constData());
    runExifTool({QStringLiteral("-overwrite_original"), QStringLiteral("-Make=") + CameraMake,
                 QStringLiteral("-Comment=") + comment, picture});
    if (format == QLatin1String("PNG")) {
        QFile file(picture);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const QByteArray broken = pngChunk("zTXt", QByteArrayLiteral("Title\0\0broken"));
        const QByteArray bytes = withChunkBeforeEnd(file.readAll(), broken);
        QVERIFY(file.resize(0) && file.write(bytes) == bytes.size());
    }
    // Later pictures of the run, whose pieces a misread end would leave untagged.
    writeTaggedPicture(box, QStringLiteral("later1.jpg"), 120, 80, "JPEG");
    writeTaggedPicture(box, QStringLiteral("later2.png"), 120, 80, "PNG");

    const Outcome outcome = runPantilo(
        splitArguments(format == QLatin1String("PNG") ? QStringLiteral("png")
                                                      : QStringLiteral("jpg"),
                       {name, QStringLiteral("later1.jpg"), QStringLiteral("later2.png")}),
        box.path(), box.path(QStringLiteral("temp")));

    QCOMPARE(outcome.errLines().filter(QStringLiteral("metadata"), Qt::CaseInsensitive),
             QStringList());
    QCOMPARE(outcome.exitCode, 0);
    const QString out = box.path(QStringLiteral("out"));
    QCOMPARE(namedFiles(out).size(), 12);
    QCOMPARE(untaggedPieces(out), QStringList());
}

QTEST_GUILESS_MAIN(ToolFaultsTest)
#include "tst_toolfaults.moc"
