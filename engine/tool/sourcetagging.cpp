/*
 * Keeps one source's tagging state in a variant and moves it between states; the queries only test
 * which alternative is held. A caller sends a first piece ahead, takes it back with
 * takeFirstPieceAhead, then reports the tool's outcome with firstPieceTagged, which only then
 * settles on HeaderKnown or Batching.
 */
#include "engine/tool/sourcetagging.h"

#include <utility>

namespace pantilo {

// With batching off the state starts as OnePerPiece, which no transition leaves.
SourceTagging::SourceTagging(PieceTagCopy copy, bool batching)
    : m_copy(std::move(copy)), m_state(batching ? State(FirstPieceDue{}) : State(OnePerPiece{}))
{
}

bool SourceTagging::batching() const
{
    return std::holds_alternative<FirstPieceAhead>(m_state)
           || std::holds_alternative<HeaderKnown>(m_state)
           || std::holds_alternative<Batching>(m_state);
}

bool SourceTagging::tagsKnown() const
{
    return std::holds_alternative<HeaderKnown>(m_state)
           || std::holds_alternative<Batching>(m_state);
}

FirstPiece* SourceTagging::firstPieceAhead()
{
    auto* ahead = std::get_if<FirstPieceAhead>(&m_state);
    return ahead ? &ahead->first : nullptr;
}

const FirstPiece* SourceTagging::firstPieceAhead() const
{
    const auto* ahead = std::get_if<FirstPieceAhead>(&m_state);
    return ahead ? &ahead->first : nullptr;
}

const JpegHeaderCopy* SourceTagging::header() const
{
    const auto* known = std::get_if<HeaderKnown>(&m_state);
    return known ? &known->header : nullptr;
}

void SourceTagging::sentAhead(FirstPiece first)
{
    // From any state but OnePerPiece it replaces that state, dropping a known header.
    if (!std::holds_alternative<OnePerPiece>(m_state))
        m_state = FirstPieceAhead{std::move(first)};
}

FirstPiece SourceTagging::takeFirstPieceAhead()
{
    // The state must be FirstPieceAhead: std::get throws std::bad_variant_access otherwise.
    FirstPiece first = std::move(std::get<FirstPieceAhead>(m_state).first);
    // Back to FirstPieceDue so that the firstPieceTagged call that follows acts on the outcome.
    m_state = FirstPieceDue{};
    return first;
}

void SourceTagging::firstPieceTagged(const FirstPiece::Outcome& outcome)
{
    if (!firstPieceDue())
        return; // later pieces copied alone leave the state as it is
    if (!outcome.written)
        return; // the next piece is first again
    if (outcome.header)
        m_state = HeaderKnown{*outcome.header};
    else
        m_state = Batching{};
}

} // namespace pantilo
