#include "engine/image/checks/boundarithmetic.h"
#include "engine/image/checks/formatbounds.h"
#include "engine/image/checks/pagerelease.h"
#include "engine/image/formats/jpegsegments.h"

#include <QVarLengthArray>
#include <QtEndian>

namespace pantilo {

// Huffman-coded JPEG: every block of a scan begins with a Huffman code, and no code is
// shorter than one bit. In a sequential scan and in a progressive DC scan every block is
// coded, so the scan's entropy-coded bytes hold at least one bit per block. A progressive
// AC scan may skip blocks with an end-of-band run: the longest run, 32767 blocks, costs a
// code of at least one bit and 14 bits of run length, so such a scan holds at least 15 bits
// for every 32767 blocks (shorter runs cost more bits per block). Interleaved scans code
// whole MCUs, padding blocks included; a one-component scan codes the component's blocks.
// The bytes counted between a scan header and the next marker include stuffed bytes and
// restart markers, which only makes the bound looser. Only scans present are judged: a
// progressive file may stop after any scan and still be whole.

namespace {

using namespace boundarithmetic;

struct JpegComponent {
    int id = 0;
    int horizontal = 0;
    int vertical = 0;
};

struct JpegFrame {
    qint64 width = 0;
    qint64 height = 0;
    int maxHorizontal = 1;
    int maxVertical = 1;
    bool progressive = false;
    QVarLengthArray<JpegComponent, 4> components;
};

bool isFrameMarker(uchar marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// False for a frame without a sound bound: arithmetic coding, lossless or hierarchical
// frames, a height given later by a DNL marker, sampling factors no decoder accepts.
bool readFrame(const JpegSegment& segment, JpegFrame& frame)
{
    const uchar marker = segment.marker;
    const uchar* payload = segment.payload;
    if ((marker != 0xC0 && marker != 0xC1 && marker != 0xC2) || segment.length < 6)
        return false;
    frame.progressive = marker == 0xC2;
    frame.height = qFromBigEndian<quint16>(payload + 1);
    frame.width = qFromBigEndian<quint16>(payload + 3);
    const int count = payload[5];
    if (frame.width == 0 || frame.height == 0 || count == 0 || segment.length < 6 + 3 * count)
        return false;
    for (int i = 0; i < count; ++i) {
        const uchar* spec = payload + 6 + 3 * i;
        const JpegComponent component{spec[0], spec[1] >> 4, spec[1] & 0x0F};
        if (component.horizontal < 1 || component.horizontal > 4 || component.vertical < 1
            || component.vertical > 4)
            return false;
        frame.maxHorizontal = qMax(frame.maxHorizontal, component.horizontal);
        frame.maxVertical = qMax(frame.maxVertical, component.vertical);
        frame.components.append(component);
    }
    return true;
}

const JpegComponent* findComponent(const JpegFrame& frame, int id)
{
    for (const JpegComponent& component : frame.components)
        if (component.id == id)
            return &component;
    return nullptr;
}

// The blocks the scan codes, 0 when its header names no component of the frame.
qint64 scanBlocks(const JpegFrame& frame, const JpegSegment& scan)
{
    const uchar* payload = scan.payload;
    const int count = scan.length >= 1 ? payload[0] : 0;
    if (count < 1 || scan.length < 1 + 2 * count)
        return 0;
    if (count == 1) {
        const JpegComponent* c = findComponent(frame, payload[1]);
        if (!c)
            return 0;
        const qint64 width = ceilDiv(frame.width * c->horizontal, frame.maxHorizontal);
        const qint64 height = ceilDiv(frame.height * c->vertical, frame.maxVertical);
        return product(ceilDiv(width, 8), ceilDiv(height, 8));
    }
    qint64 blocksPerMcu = 0;
    for (int i = 0; i < count; ++i) {
        const JpegComponent* c = findComponent(frame, payload[1 + 2 * i]);
        if (!c)
            return 0;
        blocksPerMcu += c->horizontal * c->vertical;
    }
    return product(product(ceilDiv(frame.width, 8 * frame.maxHorizontal),
                           ceilDiv(frame.height, 8 * frame.maxVertical)),
                   blocksPerMcu);
}

// Whether the entropy-coded bytes can hold the scan's blocks.
bool scanDataSuffices(const JpegFrame& frame, const JpegSegment& scan)
{
    const qint64 blocks = scanBlocks(frame, scan);
    const int count = scan.length >= 1 ? scan.payload[0] : 0;
    const int spectralStart = scan.length >= 2 + 2 * count ? scan.payload[1 + 2 * count] : 0;
    const qint64 bits = product(scan.entropyBytes, 8);
    if (frame.progressive && spectralStart > 0)
        return product(blocks, 15) <= product(bits, 32767);
    return blocks <= bits;
}

// Judges the segments of a JPEG walk as they come; the first that settles the matter
// decides: a scan too short for its blocks fails, a frame without a bound (or a second
// frame, which the decoder refuses itself) or a scan before any frame passes. The walk goes
// on to the end all the same, to tell whether the file is whole.
class JpegJudge {
public:
    bool operator()(const JpegSegment& segment)
    {
        if (m_boundless || !m_suffices)
            return true;
        if (isFrameMarker(segment.marker)) {
            m_boundless = m_haveFrame || !readFrame(segment, m_frame);
            m_haveFrame = true;
        } else if (segment.marker == 0xDA && !m_haveFrame) {
            m_boundless = true;
        } else if (segment.marker == 0xDA && !scanDataSuffices(m_frame, segment)) {
            m_suffices = false;
        }
        return true;
    }
    bool suffices() const { return m_suffices; }
    bool boundless() const { return m_boundless; }
    const JpegFrame& frame() const { return m_frame; }

private:
    JpegFrame m_frame;
    bool m_haveFrame = false;
    bool m_boundless = false;
    bool m_suffices = true;
};

// Whether the walk's end lets the judge's verdict stand: a stream that is cut short fails,
// since the decoder would make up the missing data; one no decoder accepts is left to it.
bool judged(JpegWalkEnd end, const JpegJudge& judge)
{
    switch (end) {
    case JpegWalkEnd::CutShort:
        return false;
    case JpegWalkEnd::EndOfImage:
        return judge.suffices();
    default:
        return true;
    }
}

} // namespace

bool jpegDataSuffices(const uchar* data, qint64 size)
{
    JpegJudge judge;
    PageRelease pages(data);
    const JpegWalkEnd end =
        walkJpegSegments(data, size, JpegWalkDepth::WholeFile, std::ref(judge), &pages);
    return judged(end, judge);
}

bool jpegStreamSuffices(const uchar* data, qint64 size, qint64 width, qint64 height)
{
    JpegJudge judge;
    const JpegWalkEnd end = walkJpegSegments(data, size, JpegWalkDepth::WholeFile, std::ref(judge));
    if (end != JpegWalkEnd::EndOfImage)
        return false; // no whole stream: libtiff's decoder would make up the rest
    if (judge.boundless())
        return true;
    const JpegFrame& frame = judge.frame();
    return judge.suffices() && frame.width >= width && frame.height >= height;
}

} // namespace pantilo
