#include "filelistview.h"

namespace pantilo {

FileListView::FileListView(Dialogs& dialogs, MainWindowPointer& pointer, QWidget* parent)
    : QTreeWidget(parent), m_dialogs(dialogs), m_pointer(pointer)
{
    setRootIsDecorated(false);
    setColumnCount(1);
}

void FileListView::AddListEntry(const QString& text)
{
    auto* item = new QTreeWidgetItem(this);
    item->setText(0, text);
}

int FileListView::entryCount() const { return topLevelItemCount(); }

QString FileListView::entryText(int position) const
{
    const QTreeWidgetItem* item = topLevelItem(position - 1);
    return item ? item->text(0) : QString();
}

} // namespace pantilo
