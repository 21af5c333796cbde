#include "engine/image/decode/pngrows.h"

#include "engine/image/checks/pagerelease.h"
#include "engine/platform/regularfile.h"

#include <QtEndian>

#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace pantilo {

namespace {

constexpr qsizetype InputBytes = 256 * 1024;
constexpr uchar HighestFilter = 4;

bool isDataChunk(const uchar* type)
{
    return std::memcmp(type, "IDAT", 4) == 0;
}

// The zlib stream of a PNG file, its checksum checked where it ends.
void startInflating(inflate_state& inflater)
{
    isal_inflate_init(&inflater);
    inflater.crc_flag = ISAL_ZLIB;
}

// Inflates what it can; false when the stream is damaged (or asks for a preset dictionary,
// which the format does not have). Running out of input or of room is no damage.
bool inflateSome(inflate_state& inflater)
{
    const int status = isal_inflate(&inflater);
    return status == ISAL_DECOMP_OK || status == ISAL_END_INPUT || status == ISAL_OUT_OVERFLOW;
}

uchar paeth(int left, int above, int aboveLeft)
{
    const int estimate = left + above - aboveLeft;
    const int toLeft = std::abs(estimate - left);
    const int toAbove = std::abs(estimate - above);
    const int toAboveLeft = std::abs(estimate - aboveLeft);
    if (toLeft <= toAbove && toLeft <= toAboveLeft)
        return uchar(left);
    return uchar(toAbove <= toAboveLeft ? above : aboveLeft);
}

// Undoes a row's filter against the row above it (zeros above the first row); false for a
// filter the format does not know.
bool unfilter(uchar filter, uchar* row, const uchar* above, qsizetype length, int pixelBytes)
{
    switch (filter) {
    case 0:
        return true;
    case 1:
        for (qsizetype i = pixelBytes; i < length; ++i)
            row[i] = uchar(row[i] + row[i - pixelBytes]);
        return true;
    case 2:
        for (qsizetype i = 0; i < length; ++i)
            row[i] = uchar(row[i] + above[i]);
        return true;
    case 3:
        for (qsizetype i = 0; i < length; ++i) {
            const int left = i >= pixelBytes ? row[i - pixelBytes] : 0;
            row[i] = uchar(row[i] + ((left + above[i]) >> 1));
        }
        return true;
    case 4:
        for (qsizetype i = 0; i < length; ++i) {
            const bool first = i < pixelBytes;
            row[i] = uchar(row[i]
                           + paeth(first ? 0 : row[i - pixelBytes], above[i],
                                   first ? 0 : above[i - pixelBytes]));
        }
        return true;
    default:
        return false;
    }
}

} // namespace

struct PngRowReader::State {
    FILE* file = nullptr;
    quint32 chunkLeft = 0; // bytes of the current data chunk not yet read
    bool dataEnded = false;
    std::vector<uchar> input = std::vector<uchar>(size_t(InputBytes));
    inflate_state inflater{};
    std::vector<uchar> current; // filter byte, then the row
    std::vector<uchar> above;
    int pixelBytes = 1;

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() { close(); }

    void close()
    {
        if (file)
            std::fclose(file);
        file = nullptr;
    }

    bool nextDataChunk();
    qint64 readData(uchar* to, qint64 capacity);
    bool fillRow();
};

// Moves to the next data chunk, skipping others; false at the end chunk or the file's end.
bool PngRowReader::State::nextDataChunk()
{
    uchar header[8];
    while (std::fread(header, 1, sizeof header, file) == sizeof header) {
        const quint32 length = qFromBigEndian<quint32>(header);
        if (isDataChunk(header + 4)) {
            chunkLeft = length;
            return true;
        }
        if (std::memcmp(header + 4, "IEND", 4) == 0
            || std::fseek(file, long(length) + 4, SEEK_CUR) != 0)
            break;
    }
    dataEnded = true;
    return false;
}

qint64 PngRowReader::State::readData(uchar* to, qint64 capacity)
{
    qint64 done = 0;
    while (done < capacity && !dataEnded) {
        if (chunkLeft == 0 && !nextDataChunk())
            break;
        const size_t wanted = size_t(std::min<qint64>(capacity - done, chunkLeft));
        const size_t read = std::fread(to + done, 1, wanted, file);
        done += qint64(read);
        chunkLeft -= quint32(read);
        if (read < wanted)
            dataEnded = true;
        else if (chunkLeft == 0 && std::fseek(file, 4, SEEK_CUR) != 0) // the chunk's checksum
            dataEnded = true;
    }
    return done;
}

// Inflates the next filter byte and row into current.
bool PngRowReader::State::fillRow()
{
    const qsizetype rowBytes = qsizetype(current.size());
    qsizetype filled = 0;
    while (filled < rowBytes) {
        if (inflater.avail_in == 0 && !dataEnded) {
            inflater.next_in = input.data();
            inflater.avail_in = quint32(readData(input.data(), InputBytes));
        }
        inflater.next_out = current.data() + filled;
        inflater.avail_out = quint32(std::min<qsizetype>(rowBytes - filled, UINT32_MAX));
        if (!inflateSome(inflater))
            return false;
        const qsizetype produced = rowBytes - filled - qsizetype(inflater.avail_out);
        filled += produced;
        const bool starved = inflater.avail_in == 0 && dataEnded;
        if (filled < rowBytes && produced == 0
            && (starved || inflater.block_state == ISAL_BLOCK_FINISH))
            return false;
    }
    return true;
}

PngRowReader::PngRowReader() = default;
PngRowReader::~PngRowReader() = default;

bool PngRowReader::start(const QByteArray& encodedPath, int width, int pixelBytes)
{
    m_state = std::make_unique<State>();
    State& state = *m_state;
    state.file = openRegularFileStream(encodedPath);
    if (!state.file || std::fseek(state.file, 8, SEEK_SET) != 0) // past the signature
        return false;
    const size_t rowBytes = size_t(width) * size_t(pixelBytes);
    state.current.assign(rowBytes + 1, 0);
    state.above.assign(rowBytes + 1, 0);
    state.pixelBytes = pixelBytes;
    startInflating(state.inflater);
    return true;
}

const uchar* PngRowReader::nextRow()
{
    if (!m_state || !m_state->file)
        return nullptr;
    State& state = *m_state;
    if (!state.fillRow())
        return nullptr;
    const qsizetype length = qsizetype(state.current.size()) - 1;
    if (!unfilter(state.current[0], state.current.data() + 1, state.above.data() + 1, length,
                  state.pixelBytes))
        return nullptr;
    std::swap(state.current, state.above);
    return state.above.data() + 1;
}

bool pngDataDecodes(const uchar* data, qint64 size, qint64 rowBytes, qint64 rows)
{
    inflate_state inflater{};
    startInflating(inflater);
    std::vector<uchar> buffer(size_t(qMin<qint64>(rowBytes, 1 << 20)) * 4);
    qint64 produced = 0;
    const qint64 expected = rowBytes * rows;
    bool damaged = false;
    PageRelease pages(data);
    for (qint64 position = 8; position + 12 <= size && !damaged;) {
        pages.passed(position);
        const quint32 length = qFromBigEndian<quint32>(data + position);
        const uchar* type = data + position + 4;
        // Nothing after the end chunk counts, and no chunk reaches past the file's end.
        if (std::memcmp(type, "IEND", 4) == 0 || position + 12 + qint64(length) > size)
            break;
        if (isDataChunk(type)) {
            inflater.next_in = const_cast<uchar*>(type + 4);
            inflater.avail_in = length;
            // The inflater takes input ahead of its output: a full output may leave more.
            do {
                inflater.next_out = buffer.data();
                inflater.avail_out = quint32(buffer.size());
                damaged = !inflateSome(inflater);
                const qint64 count = qint64(buffer.size() - inflater.avail_out);
                // The filter bytes that fell into this output.
                for (qint64 next = (produced + rowBytes - 1) / rowBytes * rowBytes;
                     next < produced + count && next < expected; next += rowBytes)
                    damaged = damaged || buffer[size_t(next - produced)] > HighestFilter;
                produced += count;
            } while (!damaged && inflater.block_state != ISAL_BLOCK_FINISH
                     && (inflater.avail_in > 0 || inflater.avail_out == 0));
        }
        position += 12 + qint64(length);
    }
    return !damaged && produced >= expected;
}

} // namespace pantilo
