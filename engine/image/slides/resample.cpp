#include "engine/image/slides/resample.h"

#include "engine/errors/runtimeerror.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <new>
#include <vector>

namespace pantilo {

namespace {

constexpr double Lobes = 3;
constexpr double Pi = 3.14159265358979323846;

double sinc(double x)
{
    return x == 0 ? 1.0 : std::sin(Pi * x) / (Pi * x);
}

double lanczos(double x)
{
    return std::abs(x) < Lobes ? sinc(x) * sinc(x / Lobes) : 0.0;
}

// The source pixels and weights of each target pixel along one side.
struct Taps {
    std::vector<int> first;     // per target pixel: its first source pixel
    std::vector<int> count;     // and how many follow it
    std::vector<float> weights; // count weights per target pixel, in order
    std::vector<size_t> offset; // per target pixel: where its weights start
};

// start and length: the region along the side, in source pixels; side: the source's side.
Taps tapsAlong(double start, double length, int side, int target)
{
    const double scale = target / length;
    const double widen = std::min(1.0, scale); // the filter spreads by the reduction
    const double radius = Lobes / widen;
    Taps taps;
    std::vector<double> weights;
    for (int i = 0; i < target; ++i) {
        const double centre = start + (i + 0.5) / scale - 0.5;
        const int low = std::clamp(int(std::floor(centre - radius)) + 1, 0, side - 1);
        const int high = std::clamp(int(std::floor(centre + radius)), 0, side - 1);
        weights.assign(size_t(high - low + 1), 0.0);
        double sum = 0;
        // Taps beyond the source fall on its edge pixel.
        for (int j = int(std::floor(centre - radius)) + 1; j <= int(std::floor(centre + radius));
             ++j) {
            const double weight = lanczos((j - centre) * widen);
            weights[size_t(std::clamp(j, low, high) - low)] += weight;
            sum += weight;
        }
        taps.first.push_back(low);
        taps.count.push_back(high - low + 1);
        taps.offset.push_back(taps.weights.size());
        for (const double weight : weights)
            taps.weights.push_back(float(weight / sum));
    }
    return taps;
}

int channelsOf(QImage::Format format)
{
    return format == QImage::Format_Grayscale8 ? 1 : 4;
}

// The source in a format the filter reads: gray, RGB32 or premultiplied ARGB.
QImage filterable(const QImage& source)
{
    if (source.format() == QImage::Format_Grayscale8 || source.format() == QImage::Format_RGB32
        || source.format() == QImage::Format_ARGB32_Premultiplied)
        return source;
    return source.convertToFormat(source.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                           : QImage::Format_RGB32);
}

// The source with every block of factor × factor pixels averaged into one (the blocks at
// the right and bottom edges as far as they reach).
QImage averagedBlocks(const QImage& source, int factor)
{
    const int width = (source.width() + factor - 1) / factor;
    const int height = (source.height() + factor - 1) / factor;
    QImage reduced(width, height, source.format());
    if (reduced.isNull())
        throw RuntimeError(OutOfMemory);
    const int channels = channelsOf(source.format());
    std::vector<quint64> sums(size_t(width) * channels);
    for (int y = 0; y < height; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        const int rows = std::min(factor, source.height() - y * factor);
        for (int row = 0; row < rows; ++row) {
            const uchar* line = source.constScanLine(y * factor + row);
            for (int x = 0; x < source.width(); ++x)
                for (int c = 0; c < channels; ++c)
                    sums[size_t(x / factor) * channels + c] += line[x * channels + c];
        }
        uchar* out = reduced.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const quint64 pixels = quint64(std::min(factor, source.width() - x * factor)) * rows;
            for (int c = 0; c < channels; ++c)
                out[x * channels + c] =
                    uchar((sums[size_t(x) * channels + c] + pixels / 2) / pixels);
        }
    }
    return reduced;
}

// Filters source row y across into floats, Channels per target pixel.
template <int Channels> void filterRowOf(const QImage& source, int y, const Taps& taps, float* out)
{
    const uchar* line = source.constScanLine(y);
    for (size_t i = 0; i < taps.first.size(); ++i, out += Channels) {
        const float* weights = taps.weights.data() + taps.offset[i];
        const uchar* pixel = line + size_t(taps.first[i]) * Channels;
        float sums[Channels] = {};
        for (int k = 0; k < taps.count[i]; ++k, pixel += Channels)
            for (int c = 0; c < Channels; ++c)
                sums[c] += weights[k] * float(pixel[c]);
        for (int c = 0; c < Channels; ++c)
            out[c] = sums[c];
    }
}

void filterRow(const QImage& source, int y, const Taps& taps, int channels, float* out)
{
    if (channels == 1)
        filterRowOf<1>(source, y, taps, out);
    else
        filterRowOf<4>(source, y, taps, out);
}

uchar clampedByte(float value)
{
    return uchar(std::clamp(value, 0.0f, 255.0f) + 0.5f);
}

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr int AlphaByte = 3; // of a 32-bit pixel in memory
#else
constexpr int AlphaByte = 0;
#endif

// Rounds a row of filtered values into pixels. The filter's ringing must not leave a
// premultiplied colour above its alpha, nor touch RGB32's unused byte.
void storeRow(const std::vector<float>& sums, QImage::Format format, uchar* out)
{
    for (size_t i = 0; i < sums.size(); ++i)
        out[i] = clampedByte(sums[i]);
    if (format == QImage::Format_Grayscale8)
        return;
    for (size_t pixel = 0; pixel < sums.size(); pixel += 4) {
        uchar* bytes = out + pixel;
        if (format == QImage::Format_RGB32) {
            bytes[AlphaByte] = 0xff;
            continue;
        }
        for (int c = 0; c < 4; ++c)
            if (c != AlphaByte)
                bytes[c] = std::min(bytes[c], bytes[AlphaByte]);
    }
}

} // namespace

QImage resampleRegion(const QImage& picture, const QRectF& region, const QSize& target)
{
    QImage source = filterable(picture);
    QRectF within = region;
    const double reduction =
        std::min(target.width() / region.width(), target.height() / region.height());
    const int factor = int(std::floor(0.5 / reduction));
    if (factor >= 2) {
        source = averagedBlocks(source, factor);
        within = QRectF(region.topLeft() / factor, region.size() / factor);
    }
    QImage result(target, source.format());
    if (result.isNull() || source.isNull())
        throw RuntimeError(OutOfMemory);
    const int channels = channelsOf(source.format());
    const Taps across = tapsAlong(within.x(), within.width(), source.width(), target.width());
    const Taps down = tapsAlong(within.y(), within.height(), source.height(), target.height());
    // The rows filtered across that the rows being made need, from the first one kept on.
    std::deque<std::vector<float>> rows;
    int firstKept = 0;
    std::vector<float> sums(size_t(target.width()) * channels);
    try {
        for (int y = 0; y < target.height(); ++y) {
            const int first = down.first[size_t(y)];
            const int end = first + down.count[size_t(y)];
            while (!rows.empty() && firstKept < first) {
                rows.pop_front();
                ++firstKept;
            }
            if (rows.empty())
                firstKept = first;
            while (firstKept + int(rows.size()) < end) {
                rows.emplace_back(sums.size());
                filterRow(source, firstKept + int(rows.size()) - 1, across, channels,
                          rows.back().data());
            }
            std::fill(sums.begin(), sums.end(), 0.0f);
            const float* weights = down.weights.data() + down.offset[size_t(y)];
            for (int k = 0; k < down.count[size_t(y)]; ++k) {
                const std::vector<float>& row = rows[size_t(first - firstKept + k)];
                for (size_t i = 0; i < sums.size(); ++i)
                    sums[i] += weights[k] * row[i];
            }
            storeRow(sums, result.format(), result.scanLine(y));
        }
    } catch (const std::bad_alloc&) {
        throw RuntimeError(OutOfMemory);
    }
    return result;
}

} // namespace pantilo
