#include "engine/platform/mappedfile.h"

#include "engine/platform/regularfile.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

namespace pantilo {

namespace {

// A mapping the bus-error handler answers for. Only atomics: the handler may run on any
// thread, in the middle of anything.
struct GuardedRange {
    std::atomic<bool> used{false};
    std::atomic<std::uintptr_t> start{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<bool> faulted{false};
};

// More files than the program ever reads at once.
std::array<GuardedRange, 64> guardedRanges;
struct sigaction previousBusAction {};
std::uintptr_t pageSize = 4096;

// What SIGBUS would have done without us: the previous handler's work, or the default
// action, taken when the faulting read is tried again on return.
void forwardBusError(int signal, siginfo_t* info, void* context)
{
    if (previousBusAction.sa_flags & SA_SIGINFO) {
        previousBusAction.sa_sigaction(signal, info, context);
        return;
    }
    if (previousBusAction.sa_handler != SIG_DFL && previousBusAction.sa_handler != SIG_IGN) {
        previousBusAction.sa_handler(signal);
        return;
    }
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(SIGBUS, &fallback, nullptr);
}

// A read past the end of a guarded file's mapping: a page of zeros takes the place of the
// page the file no longer has, and the read goes on.
void onBusError(int signal, siginfo_t* info, void* context)
{
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (GuardedRange& range : guardedRanges) {
        if (!range.used || address < range.start || address >= range.end)
            continue;
        void* page = reinterpret_cast<void*>(address & ~(pageSize - 1));
        if (::mmap(page, size_t(pageSize), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
                   0)
            != MAP_FAILED) {
            range.faulted = true;
            return;
        }
    }
    forwardBusError(signal, info, context);
}

void installBusErrorHandler()
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        pageSize = std::uintptr_t(::sysconf(_SC_PAGESIZE));
        struct sigaction action {};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &previousBusAction);
    });
}

int claimRange(const uchar* data, qint64 size)
{
    for (size_t slot = 0; slot < guardedRanges.size(); ++slot) {
        GuardedRange& range = guardedRanges[slot];
        bool free = false;
        if (!range.used.compare_exchange_strong(free, true))
            continue;
        range.faulted = false;
        range.start = reinterpret_cast<std::uintptr_t>(data);
        range.end = reinterpret_cast<std::uintptr_t>(data) + std::uintptr_t(size);
        return int(slot);
    }
    return -1;
}

} // namespace

MappedFile::MappedFile(const QString& path)
{
    if (!openRegularFile(m_file, path)) {
        m_openError = errno;
        return;
    }
    if (m_file.size() == 0)
        return;
    installBusErrorHandler();
    const qint64 size = m_file.size();
    uchar* data = m_file.map(0, size);
    if (!data)
        return;
    m_guard = claimRange(data, size);
    if (m_guard < 0) { // unguarded, a read could end the program: not read at all
        m_file.unmap(data);
        return;
    }
    m_data = data;
    m_size = size;
}

MappedFile::~MappedFile()
{
    if (m_guard < 0)
        return;
    guardedRanges[size_t(m_guard)].used = false;
    m_file.unmap(m_data);
}

bool MappedFile::truncated() const
{
    return m_guard >= 0 && (guardedRanges[size_t(m_guard)].faulted || m_file.size() < m_size);
}

} // namespace pantilo
