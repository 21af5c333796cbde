#pragma once

#include "dialogs.h"
#include "filelistview.h"

namespace pantilo {

// "Add Image File(s)": the multiple-selection file dialog, its result added to the list.
// Reports its own errors.
void AddImageFiles(FileListView& list, Dialogs& dialogs);

} // namespace pantilo
