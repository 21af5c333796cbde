#pragma once

#include "engine/tool/firstpiece.h"
#include "engine/tool/jpegheadercopy.h"
#include "engine/tool/toolcommand.h"

#include <variant>

namespace pantilo {

// How the pieces of one source get their tags: a state and the transitions between them.
//
//   FirstPieceDue ── a piece copied on its own, the tool wrote it ──▶ HeaderKnown or Batching
//         │    └──── the tool wrote nothing into it ───────────────▶ FirstPieceDue (the next
//         │                                                            piece is first again)
//         └── a piece or stand-in sent ahead ──▶ FirstPieceAhead ── once through, as above;
//                                                when the tool wrote nothing, the pieces that
//                                                waited get their two commands one by one
//   OnePerPiece (batching off): every piece gets its own two commands, in order; never left.
//
// A stand-in sent ahead from HeaderKnown or Batching (one that opens otherwise) starts
// FirstPieceAhead afresh. Either way each piece ends with the tags its own two commands give.
class SourceTagging {
public:
    // No piece of the source is tagged yet: the next goes alone, and is watched.
    struct FirstPieceDue {};
    // A first piece is with the tool, sent without waiting; later pieces wait for it.
    struct FirstPieceAhead {
        FirstPiece first;
    };
    // The tool changed nothing in the first piece but its opening segments: later JPEG pieces
    // take the same segments without the tool; the others are batched.
    struct HeaderKnown {
        JpegHeaderCopy header;
    };
    // The first piece is tagged: later pieces are queued and sent together.
    struct Batching {};
    // Every piece alone, two commands each.
    struct OnePerPiece {};
    using State = std::variant<FirstPieceDue, FirstPieceAhead, HeaderKnown, Batching, OnePerPiece>;

    SourceTagging(PieceTagCopy copy, bool batching);

    const QString& source() const { return m_copy.source; }
    const PieceTagCopy& copy() const { return m_copy; }
    const State& state() const { return m_state; }

    // Whether later pieces may join batches (a first piece is tagged or with the tool).
    bool batching() const;
    bool firstPieceDue() const { return std::holds_alternative<FirstPieceDue>(m_state); }
    // Whether the tool is known to write tags into the source's pieces (its first piece got
    // them): a piece it leaves alone then lacks them.
    bool tagsKnown() const;
    // The first piece with the tool; null in any other state.
    FirstPiece* firstPieceAhead();
    const FirstPiece* firstPieceAhead() const;
    // The segments later pieces take; null in any other state.
    const JpegHeaderCopy* header() const;

    // The transitions.
    void sentAhead(FirstPiece first);
    // FirstPieceAhead ends: its first piece with the pieces that waited for it.
    FirstPiece takeFirstPieceAhead();
    // What the tool did to the first piece (sent ahead, or copied alone while it was due).
    void firstPieceTagged(const FirstPiece::Outcome& outcome);

private:
    PieceTagCopy m_copy;
    State m_state;
};

} // namespace pantilo
