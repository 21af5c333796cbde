#include "samplefiles.h"

#include "addfolder.h"
#include "apptitle.h"
#include "pathroutines.h"
#include "scrambler.h"
#include "settingkeys.h"

namespace pantilo {

namespace {

const QString snapshotKey = SettingKeys::Snapshot.name;
// The default of the read in LoadSampleFiles; it unscrambles to a text naming no file.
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

bool ListContainsText(const FileListView& list, const QString& text)
{
    bool found = false;
    const int count = list.entryCount();
    for (int position = 1; position <= count; ++position) {
        if (list.entryText(position) == text)
            found = true;
    }
    return found;
}

void RecordSampleFiles(Settings& settings, const QString& programFolder, const Yield& yield)
{
    QStringList samplePaths;
    for (const QString& name : ListFolderFiles(samplesFolder(programFolder), QStringLiteral("*.*")))
        samplePaths << samplesFolder(programFolder) + name;
    const QString listText = samplePaths.join(sampleSeparator);
    settings.SaveSetting(snapshotKey, ScrambleText(listText, sampleListKey(), yield));
}

void LoadSampleFiles(FileListView& list, Settings& settings, Dialogs& dialogs,
                     const QString& programFolder, const Yield& yield)
{
    const QString stored = settings.GetSetting(snapshotKey, snapshotLoadDefault);
    const QString listText = UnscrambleText(stored, sampleListKey(), yield);
    const QStringList samplePaths =
        listText.isEmpty() ? QStringList() : listText.split(sampleSeparator);
    for (const QString& path : samplePaths) {
        if (PathExists(path) && !ListContainsText(list, path))
            list.AddListEntry(path);
    }
    if (dialogs.askYesNo(openFolderQuestion(), applicationTitle()))
        dialogs.openFolder(samplesFolder(programFolder));
}

} // namespace pantilo
