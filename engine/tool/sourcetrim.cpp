#include "engine/tool/sourcetrim.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace pantilo {

namespace {

constexpr uchar PngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// A chunk of a PNG: its offset in the file, its type and where its data lies.
struct PngChunk {
    qint64 offset = 0;
    QByteArray type;
    const uchar* data = nullptr;
    qint64 length = 0;

    qint64 fileBytes() const { return 12 + length; } // length, type, data and CRC
};

// Where the compressed text of a zTXt or iTXt chunk begins, after its keyword (and, in an
// iTXt chunk, its language and translated keyword); -1 when its text is stored as it is.
qint64 compressedTextStart(const PngChunk& chunk)
{
    const auto* end = chunk.data + chunk.length;
    const auto* keywordEnd = std::find(chunk.data, end, uchar(0));
    if (keywordEnd == end)
        return -1;
    const qint64 afterKeyword = keywordEnd + 1 - chunk.data;
    if (chunk.type == "zTXt")
        return afterKeyword + 1; // past the compression method
    if (afterKeyword + 2 > chunk.length || chunk.data[afterKeyword] == 0)
        return -1; // an iTXt chunk whose text is not compressed
    const uchar* language = chunk.data + afterKeyword + 2;
    const auto* languageEnd = std::find(language, end, uchar(0));
    const auto* translatedEnd =
        languageEnd == end ? end : std::find(languageEnd + 1, end, uchar(0));
    return translatedEnd == end ? -1 : translatedEnd + 1 - chunk.data;
}

bool textTooLarge(const PngChunk& chunk, const SourceTrimLimits& limits)
{
    if (chunk.type != "tEXt" && chunk.type != "zTXt" && chunk.type != "iTXt")
        return false;
    if (chunk.length > limits.textBytes)
        return true;
    const qint64 start = chunk.type == "tEXt" ? -1 : compressedTextStart(chunk);
    return start >= 0 && start <= chunk.length
           && inflatedSizeUpTo(chunk.data + start, chunk.length - start, limits.textBytes)
                  > limits.textBytes;
}

QList<QPair<qint64, qint64>> pngChunksLeftOut(const uchar* data, qint64 size,
                                              const SourceTrimLimits& limits)
{
    QList<QPair<qint64, qint64>> leftOut;
    for (qint64 at = sizeof PngSignature; at + 12 <= size;) {
        PngChunk chunk;
        chunk.offset = at;
        chunk.length = qFromBigEndian<quint32>(data + at);
        chunk.type = QByteArray(reinterpret_cast<const char*>(data + at + 4), 4);
        chunk.data = data + at + 8;
        if (chunk.length > size - at - 12)
            break; // cut short: the tool reads what it can of it
        if (textTooLarge(chunk, limits))
            leftOut.append({chunk.offset, chunk.fileBytes()});
        if (chunk.type == "IEND")
            break;
        at += chunk.fileBytes();
    }
    return leftOut;
}

// A TIFF's layout: its byte order, and the size of its offsets (4, or 8 in a BigTIFF).
struct TiffLayout {
    bool bigEndian = false;
    int offsetBytes = 0; // 0: no TIFF

    qint64 read(const uchar* at, int bytes) const
    {
        if (bytes == 2)
            return bigEndian ? qFromBigEndian<quint16>(at) : qFromLittleEndian<quint16>(at);
        if (bytes == 4)
            return bigEndian ? qFromBigEndian<quint32>(at) : qFromLittleEndian<quint32>(at);
        const quint64 value =
            bigEndian ? qFromBigEndian<quint64>(at) : qFromLittleEndian<quint64>(at);
        return value > quint64(std::numeric_limits<qint64>::max()) ? -1 : qint64(value);
    }
    int countBytes() const { return offsetBytes == 8 ? 8 : 2; }
    int entryBytes() const { return offsetBytes == 8 ? 20 : 12; }
};

TiffLayout tiffLayout(const uchar* data, qint64 size)
{
    TiffLayout layout;
    if (size < 16 || (std::memcmp(data, "II", 2) != 0 && std::memcmp(data, "MM", 2) != 0))
        return layout;
    layout.bigEndian = data[0] == 'M';
    const qint64 version = layout.read(data + 2, 2);
    layout.offsetBytes = version == 42 ? 4 : (version == 43 ? 8 : 0);
    return layout;
}

// Where the link to the directory after the one at offset lies; -1 when it is not in the file.
qint64 nextLinkOf(const TiffLayout& layout, const uchar* data, qint64 size, qint64 directory)
{
    if (directory <= 0 || directory > size - layout.countBytes())
        return -1;
    const qint64 entries = layout.read(data + directory, layout.countBytes());
    if (entries < 0 || entries > (size - directory) / layout.entryBytes())
        return -1;
    const qint64 link = directory + layout.countBytes() + entries * layout.entryBytes();
    return link <= size - layout.offsetBytes ? link : -1;
}

void trimTiffChain(const uchar* data, qint64 size, const SourceTrimLimits& limits, SourceTrim& trim)
{
    const TiffLayout layout = tiffLayout(data, size);
    if (layout.offsetBytes == 0)
        return;
    const qint64 first = layout.read(data + (layout.offsetBytes == 8 ? 8 : 4), layout.offsetBytes);
    const qint64 firstLink = nextLinkOf(layout, data, size, first);
    qint64 link = firstLink;
    // A chain that loops counts as long as it is followed: the tool gives up on a loop.
    for (int later = 0; link >= 0; ++later) {
        if (later > limits.laterDirectories) {
            trim.nextDirectoryLink = firstLink;
            trim.linkBytes = layout.offsetBytes;
            return;
        }
        link = nextLinkOf(layout, data, size, layout.read(data + link, layout.offsetBytes));
    }
}

// Writes the source's bytes but the chunks left out; false when a read or write fails.
bool copyKeeping(QFile& from, QFile& to, const SourceTrim& trim)
{
    std::vector<char> buffer(1 << 20);
    qint64 at = 0;
    auto copyUpTo = [&](qint64 end) {
        while (at < end) {
            const qint64 read = from.read(buffer.data(), qMin<qint64>(end - at, buffer.size()));
            if (read <= 0 || to.write(buffer.data(), read) != read)
                return false;
            at += read;
        }
        return true;
    };
    for (const auto& [offset, length] : trim.chunksLeftOut) {
        if (!copyUpTo(offset) || !from.seek(offset + length))
            return false;
        at = offset + length;
    }
    if (!copyUpTo(from.size()))
        return false;
    if (trim.nextDirectoryLink < 0)
        return true;
    const QByteArray zeros(trim.linkBytes, '\0');
    return to.seek(trim.nextDirectoryLink) && to.write(zeros) == zeros.size();
}

} // namespace

qint64 inflatedSizeUpTo(const uchar* data, qint64 size, qint64 cap)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return 0;
    std::vector<uchar> out(64 * 1024);
    qint64 total = 0;
    qint64 fed = 0;
    int status = Z_OK;
    while (status == Z_OK && total <= cap) {
        if (stream.avail_in == 0 && fed < size) {
            const auto portion = uInt(qMin<qint64>(size - fed, 1 << 30));
            stream.next_in = const_cast<uchar*>(data + fed);
            stream.avail_in = portion;
            fed += portion;
        }
        stream.next_out = out.data();
        stream.avail_out = uInt(out.size());
        status = inflate(&stream, Z_NO_FLUSH);
        total += qint64(out.size() - stream.avail_out);
        if (status == Z_BUF_ERROR && stream.avail_in == 0 && fed >= size)
            break; // the stream is cut short
    }
    inflateEnd(&stream);
    return qMin(total, cap + 1);
}

SourceTrim sourceTrimOf(const uchar* data, qint64 size, const SourceTrimLimits& limits)
{
    SourceTrim trim;
    if (size >= qint64(sizeof PngSignature)
        && std::memcmp(data, PngSignature, sizeof PngSignature) == 0)
        trim.chunksLeftOut = pngChunksLeftOut(data, size, limits);
    else
        trimTiffChain(data, size, limits, trim);
    return trim;
}

QString TrimmedSources::forTool(const QString& source, const QString& toolFolder,
                                const SourceTrimLimits& limits)
{
    const auto known = m_copies.constFind(source);
    if (known != m_copies.cend())
        return *known;
    const QString path = writeCopy(source, toolFolder, limits);
    m_copies.insert(source, path);
    return path;
}

QString TrimmedSources::writeCopy(const QString& source, const QString& toolFolder,
                                  const SourceTrimLimits& limits)
{
    QFile from(source);
    if (!from.open(QIODevice::ReadOnly) || from.size() == 0)
        return source;
    SourceTrim trim;
    if (uchar* data = from.map(0, from.size())) {
        trim = sourceTrimOf(data, from.size(), limits);
        from.unmap(data);
    }
    if (trim.isEmpty())
        return source;
    if (!m_folder && !toolFolder.isEmpty())
        m_folder = std::make_unique<QTemporaryDir>(toolFolder + QStringLiteral("/sources-XXXXXX"));
    if (!m_folder || !m_folder->isValid())
        m_folder = std::make_unique<QTemporaryDir>();
    if (!m_folder->isValid())
        return source;
    // The tool may tell some formats by their extension: keep it, letters and digits only.
    QString suffix = QFileInfo(source).suffix();
    suffix.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")));
    QFile to(
        m_folder->filePath(QStringLiteral("source%1.%2").arg(m_copies.size() + 1).arg(suffix)));
    if (!to.open(QIODevice::WriteOnly | QIODevice::Truncate) || !copyKeeping(from, to, trim)) {
        to.remove();
        return source;
    }
    to.flush(); // written out before its time is set: a later write would change it
    to.setFileTime(QFileInfo(source).lastModified(), QFileDevice::FileModificationTime);
    return to.fileName();
}

} // namespace pantilo
