#pragma once

#include "dialogs.h"
#include "filelistview.h"
#include "settings.h"
#include "yield.h"

namespace pantilo {

// True when any entry of the list has exactly the text (case-sensitive).
bool ListContainsText(const FileListView& list, const QString& text);

// Records the files of <programFolder>/Samples, scrambled, under "Snapshot".
void RecordSampleFiles(Settings& settings, const QString& programFolder,
                       const Yield& yield = processPendingEvents);

// Adds the recorded samples that still exist and are not listed yet, then offers to open
// their folder. Raises RuntimeError; the caller reports it.
void LoadSampleFiles(FileListView& list, Settings& settings, Dialogs& dialogs,
                     const QString& programFolder, const Yield& yield = processPendingEvents);

} // namespace pantilo
