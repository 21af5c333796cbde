#pragma once

#include "engine/host/dialogs.h"
#include "engine/host/settings.h"
#include "engine/host/splithost.h"
#include "engine/host/yield.h"
#include "filelist/filelistview.h"

namespace pantilo {

// "Add All Image File(s) In Folder": asks for an extension and a folder, then adds every
// matching file of the folder tree, breadth first. lastFolder is the window-wide last
// folder. Reports its own errors.
// The wildcard patterns the import lists for the typed extension or list of them ("jpg,png",
// "jpg png", "*.jpg; *.png": see extensionsOfList): "*.<extension>" for each, and for a
// picture format known under several extensions all of them ("jpg", "jpeg" and "jpe" each
// give *.jpg, *.jpeg and *.jpe; "tif" and "tiff" both); "*" gives "*.*", every file. Letters
// match in either case, as in every listing. None for a text that names no extension.
QStringList importPatterns(const QString& typed);

void runFolderImport(FileListView& list, Dialogs& dialogs, Settings& settings,
                     MainWindowPointer& pointer, QString& lastFolder,
                     const Yield& yield = processPendingEvents);

} // namespace pantilo
