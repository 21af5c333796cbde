#pragma once

#include <QtGlobal>

#include <sys/mman.h>

namespace pantilo {

// Lets go of the pages of a mapped file that a walk has passed, a step behind the walk and
// a step at a time, so that the bytes just walked stay at hand and a file of hundreds of
// megabytes is not counted whole in the program's memory. A page let go and touched again
// (a long scan's header, read by a visitor) is read back from the file. The mapping must
// start on a page (as a whole file's mapping does); null lets go of nothing.
class PageRelease {
public:
    explicit PageRelease(const uchar* mapping) : m_mapping(const_cast<uchar*>(mapping)) {}

    void passed(qint64 position)
    {
        if (m_mapping && position - m_released >= 2 * Step)
            release(position);
    }

private:
    static constexpr qint64 Step = 1024 * 1024;

    void release(qint64 position)
    {
        const qint64 end = (position - Step) / Step * Step;
        ::madvise(m_mapping + m_released, size_t(end - m_released), MADV_DONTNEED);
        m_released = end;
    }

    uchar* m_mapping;
    qint64 m_released = 0;
};

} // namespace pantilo
