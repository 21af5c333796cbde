#include "folderimport.h"

namespace pantilo {

void ImportFolder(FileListView&, Dialogs&, Settings&, MainWindowPointer&, QString&, const Yield&)
{
}

} // namespace pantilo
