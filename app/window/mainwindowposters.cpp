// The main window's posters: with "Save as PDF poster" chosen, Start writes one PDF poster of
// each picture of the list into the output folder, a picture at a time on a thread of its
// own, so the window stays responsive and Esc or closing stops the poster in hand.
#include "app/window/mainwindow.h"

#include "app/window/moreoptionspanel.h"
#include "engine/errors/runtimeerror.h"
#include "engine/image/decode/decodingstopped.h"
#include "engine/platform/pathroutines.h"
#include "engine/platform/stopnow.h"
#include "engine/poster/posterpdf.h"
#include "engine/split/piecenames.h"
#include "engine/split/runending.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPromise>
#include <QScopeGuard>
#include <QThreadPool>

#include <memory>
#include <new>

namespace pantilo {

namespace {

// How one poster ended, handed back from its thread.
struct PosterOutcome {
    bool written = false;
    bool stopped = false;
    QString failure; // why it was not written, in plain words
};

PosterOutcome writeOnePoster(const QString& picture, const PosterRequest& request,
                             const QString& pdf)
{
    PosterOutcome outcome;
    try {
        writePosterPdf(picture, request, pdf);
        outcome.written = true;
    } catch (const DecodingStopped&) {
        outcome.stopped = true;
    } catch (const RuntimeError& error) {
        outcome.failure = error.description();
    } catch (const std::bad_alloc&) {
        outcome.failure = standardDescription(OutOfMemory);
    }
    return outcome;
}

// The window goes on answering while the poster is written on a thread of the pool; a stop
// (Esc, or closing the window) ends it within a page.
PosterOutcome awaitPoster(const QString& picture, const PosterRequest& request, const QString& pdf)
{
    auto promise = std::make_shared<QPromise<PosterOutcome>>();
    QFutureWatcher<PosterOutcome> watcher;
    QEventLoop waiting;
    QObject::connect(&watcher, &QFutureWatcher<PosterOutcome>::finished, &waiting,
                     &QEventLoop::quit);
    watcher.setFuture(promise->future());
    promise->start();
    QThreadPool::globalInstance()->start([promise, picture, request, pdf] {
        promise->addResult(writeOnePoster(picture, request, pdf));
        promise->finish();
    });
    if (!watcher.isFinished())
        waiting.exec();
    return watcher.result();
}

} // namespace

void MainWindow::makePosters()
{
    const int count = entryCount();
    const QString folder = outputFolderText();
    const auto refuse = [this](RunEnding how) {
        m_dialogs.message(runEndingMessage(RunEnd{how}).text, m_dialogs.applicationTitle(),
                          MessageIcon::None);
    };
    if (count < 1)
        return refuse(RunEnding::NoFiles);
    if (!QFileInfo(folder).isDir())
        return refuse(RunEnding::FolderMissing);
    clearStopNow();
    m_postersInProgress = true;
    setMousePointer(MousePointer::Hourglass);
    const QScopeGuard restore([this] {
        clearStopNow(); // a stop asked for is spent: the preview's next decode goes in full
        m_postersInProgress = false;
        setMousePointer(MousePointer::Default);
        resetProgressBar();
    });
    m_progress.setMaximum(count);
    const PosterRequest request = m_moreOptions->posterRequest().request;
    QSet<QString> written;
    bool stopped = false;
    for (int position = 1; position <= count && !stopped; ++position) {
        const QString picture = entryPath(position);
        m_progress.setValue(position);
        m_progress.setText(QStringLiteral("Processing: ") + fileNameOfPath(picture));
        const QString baseName = nameParts(fileNameOfPath(picture)).value(0);
        const QString pdf = posterPdfPath(folder, baseName, written, false);
        const PosterOutcome outcome = awaitPoster(picture, request, pdf);
        yield(); // unwinds to the click's handler once the window has been closed
        stopped = outcome.stopped;
        if (outcome.written)
            written.insert(pdf);
        else if (!outcome.failure.isEmpty())
            m_dialogs.message(
                QStringLiteral("%1\n\nNo poster was made: %2").arg(picture, outcome.failure),
                m_dialogs.applicationTitle(), MessageIcon::Exclamation);
    }
    const QString ending =
        stopped ? QStringLiteral("Stopped after %1 of %2 posters.").arg(written.size()).arg(count)
                : runEndingMessage(RunEnd{RunEnding::Done}).text;
    m_dialogs.message(ending, m_dialogs.applicationTitle(), MessageIcon::None);
}

} // namespace pantilo
