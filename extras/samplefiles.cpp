/*
 * Records the files of the program's Samples folder in settings as one text joined by "|" and
 * scrambled with the sample-list key. It later reads that text back to add the samples that still
 * exist to the file list. Scrambling and unscrambling call the given Yield before each byte.
 * Loading always ends by asking whether to open the folder, even when nothing was added.
 */
#include "extras/samplefiles.h"

#include "engine/host/apptitle.h"
#include "engine/host/settingkeys.h"
#include "engine/platform/folderwalk.h"
#include "engine/platform/pathroutines.h"
#include "extras/scrambler.h"

namespace pantilo {

namespace {

const QString snapshotKey = SettingKeys::Snapshot.name;
// The default of the read in loadSampleFiles; it unscrambles to a text naming no file.
const QString snapshotLoadDefault = QStringLiteral("False");
const QChar sampleSeparator = u'|';

QString samplesFolder(const QString& programFolder)
{
    return programFolder + QStringLiteral("/Samples/");
}

QString openFolderQuestion()
{
    return QStringLiteral("Would you like this software to open the folder where these sample "
                          "files are stored (so that you can view them before working with "
                          "them)?");
}

} // namespace

// Positions run from 1, as FileListView::entryText takes them.
bool listContainsText(const FileListView& list, const QString& text)
{
    bool found = false;
    const int count = list.entryCount();
    for (int position = 1; position <= count; ++position) {
        if (list.entryText(position) == text)
            found = true;
    }
    return found;
}

void recordSampleFiles(Settings& settings, const QString& programFolder, const Yield& yield)
{
    QStringList samplePaths;
    // Names come back without a folder, and the folder already ends in "/": "a.jpg" is stored as
    // "<programFolder>/Samples/a.jpg".
    for (const QString& name : listFolderFiles(samplesFolder(programFolder), QStringLiteral("*.*")))
        samplePaths << samplesFolder(programFolder) + name;
    const QString listText = samplePaths.join(sampleSeparator);
    settings.setValue(snapshotKey, scrambleText(listText, sampleListKey(), yield));
}

void loadSampleFiles(FileListView& list, Settings& settings, Dialogs& dialogs,
                     const QString& programFolder, const Yield& yield)
{
    const QString stored = settings.value(snapshotKey, snapshotLoadDefault);
    const QString listText = unscrambleText(stored, sampleListKey(), yield);
    // Splitting an empty text would give one empty path, so an empty text is turned into an empty
    // list.
    const QStringList samplePaths =
        listText.isEmpty() ? QStringList() : listText.split(sampleSeparator);
    for (const QString& path : samplePaths) {
        // Recorded files deleted since are skipped, and a path already in the list is not added
        // twice.
        if (pathExists(path) && !listContainsText(list, path))
            list.addListEntry(path);
    }
    if (dialogs.askYesNo(openFolderQuestion(), dialogs.applicationTitle()))
        dialogs.openFolder(samplesFolder(programFolder));
}

} // namespace pantilo
