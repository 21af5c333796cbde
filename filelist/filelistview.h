#pragma once

#include "dialogs.h"
#include "splithost.h"

#include <QTreeWidget>

namespace pantilo {

// The list of input files (ListView1): one column, one row per entry, the entry's only
// value its text, the input file's full path. Entries are numbered from 1.
class FileListView : public QTreeWidget {
    Q_OBJECT
public:
    FileListView(Dialogs& dialogs, MainWindowPointer& pointer, QWidget* parent = nullptr);

    // The one way entries are added: appended at the end, nothing checked.
    void AddListEntry(const QString& text);
    int entryCount() const;
    QString entryText(int position) const;

private:
    Dialogs& m_dialogs;
    MainWindowPointer& m_pointer;
};

} // namespace pantilo
