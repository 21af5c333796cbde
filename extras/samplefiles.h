#pragma once

#include "engine/host/dialogs.h"
#include "engine/host/settings.h"
#include "engine/host/yield.h"
#include "filelist/filelistview.h"

namespace pantilo {

// True when any entry of the list has exactly the text (case-sensitive).
bool listContainsText(const FileListView& list, const QString& text);

// Records the files of <programFolder>/Samples, scrambled, under "Snapshot".
void recordSampleFiles(Settings& settings, const QString& programFolder,
                       const Yield& yield = processPendingEvents);

// Adds the recorded samples that still exist and are not listed yet, then offers to open
// their folder. Raises RuntimeError; the caller reports it.
void loadSampleFiles(FileListView& list, Settings& settings, Dialogs& dialogs,
                     const QString& programFolder, const Yield& yield = processPendingEvents);

} // namespace pantilo
