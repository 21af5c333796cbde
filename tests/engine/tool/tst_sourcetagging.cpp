/*
 * Tests how SourceTagging moves between its states as a source's first piece gets tagged. With
 * batching on, the first piece's outcome decides the next state: written with a learnt header
 * leads to HeaderKnown, written otherwise leads to Batching, and left untouched goes back to
 * FirstPieceDue. With batching off, the state stays OnePerPiece. A first piece can also be sent
 * ahead, together with a list of pieces waiting on it, and later taken back. stateName reads the
 * state through the index of its alternative, so the names list must follow that order.
 */
#include "engine/tool/sourcetagging.h"

#include <QTest>

using namespace pantilo;

namespace {

QByteArray segment(unsigned char marker, const QByteArray& payload)
{
    const int length = int(payload.size()) + 2;
    // Builds a segment whose two-byte big-endian length counts the payload plus its own 2 bytes.
    return QByteArray("\xFF") + char(marker) + char(length >> 8) + char(length & 0xFF) + payload;
}

// The segments the tool wrote into a first piece that changed nothing else.
JpegHeaderCopy learntHeader()
{
    // The before and after differ only by an added COM segment in the opening, so learning
    // succeeds and the dereference always has a value.
    const QByteArray picture = segment(0xDB, QByteArray(65, '\1')) + segment(0xC0, "frame")
                               + QByteArray("scan\xFF\xD9", 6);
    const QByteArray before = QByteArray("\xFF\xD8", 2) + picture;
    const QByteArray after = QByteArray("\xFF\xD8", 2) + segment(0xFE, "tagged") + picture;
    return *JpegHeaderCopy::learn(before, after);
}

QString stateName(const SourceTagging& tagging)
{
    // The names are in the order of state()'s alternatives, which index() counts from 0.
    static const QStringList names{QStringLiteral("FirstPieceDue"),
                                   QStringLiteral("FirstPieceAhead"), QStringLiteral("HeaderKnown"),
                                   QStringLiteral("Batching"), QStringLiteral("OnePerPiece")};
    return names.at(int(tagging.state().index()));
}

FirstPiece::Outcome outcome(bool written, bool header)
{
    // The outcome carries a learnt header only when one is asked for. Otherwise the header is left
    // empty.
    FirstPiece::Outcome result;
    result.written = written;
    if (header)
        result.header = learntHeader();
    return result;
}

} // namespace

class SourceTaggingTest : public QObject {
    Q_OBJECT
private slots:
    void firstPieceTagged_movesOn_data();
    void firstPieceTagged_movesOn();
    void firstPieceAhead_keepsTheWaitingPiecesUntilTaken();
};

void SourceTaggingTest::firstPieceTagged_movesOn_data()
{
    QTest::addColumn<bool>("batching");
    QTest::addColumn<bool>("sentAhead");
    QTest::addColumn<bool>("written");
    QTest::addColumn<bool>("header");
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("batches");
    QTest::newRow("alone, segments learnt")
        << true << false << true << true << "HeaderKnown" << true;
    QTest::newRow("alone, written otherwise")
        << true << false << true << false << "Batching" << true;
    QTest::newRow("alone, left untouched: the next is first")
        << true << false << false << false << "FirstPieceDue" << false;
    QTest::newRow("ahead, segments learnt")
        << true << true << true << true << "HeaderKnown" << true;
    QTest::newRow("ahead, written otherwise")
        << true << true << true << false << "Batching" << true;
    QTest::newRow("ahead, left untouched")
        << true << true << false << false << "FirstPieceDue" << false;
    QTest::newRow("batching off stays one per piece")
        << false << true << true << true << "OnePerPiece" << false;
}

void SourceTaggingTest::firstPieceTagged_movesOn()
{
    QFETCH(bool, batching);
    QFETCH(bool, sentAhead);
    QFETCH(bool, written);
    QFETCH(bool, header);
    QFETCH(QString, state);
    QFETCH(bool, batches);
    SourceTagging tagging(PieceTagCopy{QStringLiteral("/in/a.jpg"), false, true}, batching);
    // When the first piece was sent ahead, it is taken back before tagging. This mirrors a first
    // piece that went out early and has now come back.
    if (sentAhead) {
        tagging.sentAhead(FirstPiece{QStringLiteral("/tmp/standin1.jpg"), {}, {}, {}});
        if (tagging.firstPieceAhead())
            tagging.takeFirstPieceAhead();
    }

    // These two checks confirm that the state and the batching flag agree. Batching stays on only
    // in HeaderKnown and Batching.
    tagging.firstPieceTagged(outcome(written, header));

    QCOMPARE(stateName(tagging), state);
    QCOMPARE(tagging.batching(), batches);
    // A header is available in HeaderKnown and in no other state.
    QCOMPARE(tagging.header() != nullptr, state == QLatin1String("HeaderKnown"));

    // Once the first piece is tagged, the later ones copied alone leave the state as it is.
    if (state != QLatin1String("FirstPieceDue")) {
        // Both flags are flipped so that the second outcome differs from the first, yet the state
        // must stay where the first outcome put it.
        tagging.firstPieceTagged(outcome(!written, !header));
        QCOMPARE(stateName(tagging), state);
    }
}

void SourceTaggingTest::firstPieceAhead_keepsTheWaitingPiecesUntilTaken()
{
    SourceTagging tagging(PieceTagCopy{QStringLiteral("/in/a.jpg"), false, true}, true);
    // Reaches HeaderKnown first, to show that a piece sent ahead replaces even a learnt header.
    tagging.firstPieceTagged(outcome(true, true));
    QCOMPARE(stateName(tagging), QStringLiteral("HeaderKnown"));

    // A stand-in that opens otherwise starts over from any batching state.
    tagging.sentAhead(FirstPiece{QStringLiteral("/tmp/standin2.jpg"), {}, {}, {}});
    QCOMPARE(stateName(tagging), QStringLiteral("FirstPieceAhead"));
    QVERIFY(tagging.batching());
    // The waiting list can be changed through the pointer, and what is added here must come back
    // with the piece.
    tagging.firstPieceAhead()->waiting << QStringLiteral("/out/a_0002.jpg");

    const FirstPiece first = tagging.takeFirstPieceAhead();
    QCOMPARE(first.piece, QStringLiteral("/tmp/standin2.jpg"));
    QCOMPARE(first.waiting, QStringList{QStringLiteral("/out/a_0002.jpg")});
    QCOMPARE(stateName(tagging), QStringLiteral("FirstPieceDue"));
    QCOMPARE(tagging.firstPieceAhead(), nullptr);
}

QTEST_GUILESS_MAIN(SourceTaggingTest)
#include "tst_sourcetagging.moc"
