#pragma once

#include "engine/host/dialogs.h"
#include "engine/host/yield.h"
#include "filelist/filelistview.h"

#include <QStringList>

class QMimeData;

namespace pantilo {

// The file dialog's buffer: a result must fit into it with its terminating NUL.
inline constexpr int fileDialogBufferSize = 30000;

// "Add Image File(s)": the multiple-selection file dialog, its result added to the list.
// Reports its own errors.
void addImageFiles(FileListView& list, Dialogs& dialogs);

// The dialog's result text for the chosen full paths: one file's path as it is; for
// several, their folder and then each name, separated by NUL characters; empty for none.
// Raises 20476 when the text does not fit into the dialog's buffer.
QString FileDialogResult(const QStringList& paths);

// True when dragged data offers a list of files (local file URLs).
bool offersFileList(const QMimeData* data);
// The local file paths of dropped data, in the order given.
QStringList droppedPaths(const QMimeData* data);

// Adds dropped paths in order: a file as given, a folder with every file of its tree
// (each dropped folder walked on its own). A path that can no longer be examined is
// skipped without a message.
void addDroppedPaths(FileListView& list, const QStringList& paths, Dialogs& dialogs,
                     const Yield& yield = processPendingEvents);

} // namespace pantilo
