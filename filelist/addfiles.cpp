#include "addfiles.h"

namespace pantilo {

void AddImageFiles(FileListView&, Dialogs&) {}

} // namespace pantilo
