/*
 * Puts the Dialogs interface on modal Qt dialogs parented on the owner window, each given the
 * owner's font through dress before it runs. Each asking method blocks in exec and returns an
 * empty result when its dialog is not accepted.
 */
#include "app/window/qtdialogs.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QUrl>

namespace pantilo {

namespace {
// The box shows the runtime's CR and CR LF line breaks as line breaks.
QString displayText(QString text)
{
    // CR LF pairs are replaced first; replacing lone CRs first would turn each CR LF into two line
    // breaks.
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
}
} // namespace

void QtDialogs::dress(QWidget& dialog) const
{
    // The owner is held by QPointer, which becomes null once the window is destroyed; the dialog
    // then keeps its own font.
    if (m_owner)
        dialog.setFont(m_owner->font());
}

void QtDialogs::message(const QString& text, const QString& title, MessageIcon icon)
{
    QMessageBox box(icon == MessageIcon::Exclamation ? QMessageBox::Warning : QMessageBox::NoIcon,
                    title, displayText(text), QMessageBox::Ok, m_owner);
    dress(box);
    box.exec();
}

bool QtDialogs::askYesNo(const QString& text, const QString& title)
{
    QMessageBox box(QMessageBox::NoIcon, title, displayText(text),
                    QMessageBox::Yes | QMessageBox::No, m_owner);
    dress(box);
    return box.exec() == QMessageBox::Yes;
}

QString QtDialogs::askForText(const QString& prompt, const QString& title, const QString& proposed)
{
    QInputDialog box(m_owner);
    box.setWindowTitle(title);
    box.setLabelText(displayText(prompt));
    box.setTextValue(proposed);
    dress(box);
    // Cancelling returns an empty string, the same as accepting an empty field.
    return box.exec() == QDialog::Accepted ? box.textValue() : QString();
}

QStringList QtDialogs::openFileNames(const QString& title, const QString& filter)
{
    QFileDialog dialog(m_owner, title, QString(), filter);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dress(dialog);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

QString browsedFolderPath(const QString& folder)
{
    if (folder.isEmpty())
        return {};
    return QDir::cleanPath(QDir::fromNativeSeparators(folder));
}

QString QtDialogs::browseForFolder(const QString& prompt, const QString& startFolder)
{
    QFileDialog dialog(m_owner, prompt, startFolder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dress(dialog);
    // A cancelled dialog, or one with no selection, gives an empty path.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return browsedFolderPath(dialog.selectedFiles().constFirst());
}

bool QtDialogs::openFolder(const QString& path)
{
    // Returns whether the desktop could open the folder's URL.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace pantilo
