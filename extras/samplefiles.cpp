#include "samplefiles.h"

namespace pantilo {

void RecordSampleFiles(Settings&, const QString&, const Yield&) {}

void LoadSampleFiles(FileListView&, Settings&, Dialogs&, const QString&, const Yield&) {}

} // namespace pantilo
