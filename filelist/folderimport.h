#pragma once

#include "dialogs.h"
#include "filelistview.h"
#include "settings.h"
#include "splithost.h"
#include "yield.h"

namespace pantilo {

// "Add All Image File(s) In Folder": asks for an extension and a folder, then adds every
// matching file of the folder tree, breadth first. lastFolder is the window-wide last
// folder. Reports its own errors.
void ImportFolder(FileListView& list, Dialogs& dialogs, Settings& settings,
                  MainWindowPointer& pointer, QString& lastFolder,
                  const Yield& yield = processPendingEvents);

} // namespace pantilo
