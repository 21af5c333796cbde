// The main window's panel of options beyond its designed ones: shown at its right on demand,
// following the grid's choice, showing the names the pieces get, and refusing a run that its
// options cannot make.
#include "app/window/mainwindow.h"

#include "app/preview/gridpreview.h"
#include "app/window/moreoptionspanel.h"
#include "engine/host/settingkeys.h"

#include <QCheckBox>
#include <QImageReader>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>

namespace pantilo {

// The window grows by the panel's width (and shrinks back), so the designed controls keep
// their places and sizes.
void MainWindow::showMoreOptions(bool shown)
{
    m_moreOptionsButton->setChecked(shown);
    m_moreOptionsButton->setText(shown ? QStringLiteral("&More Options «")
                                       : QStringLiteral("&More Options »"));
    if (shown == m_moreOptionsShown)
        return;
    m_moreOptionsShown = shown;
    m_settings.setValue(SettingKeys::MoreOptionsShown.name,
                        shown ? QStringLiteral("1") : QStringLiteral("0"));
    const int panelWidth = MoreOptionsPanel::panelWidth();
    const int widthBefore = width(); // a larger minimum widens the window by itself
    setMinimumSize(designedSize() + QSize(shown ? panelWidth : 0, 0));
    m_moreOptions->setVisible(shown);
    if (!isMaximized() && !isFullScreen())
        resize(widthBefore + (shown ? panelWidth : -panelWidth), height());
    QResizeEvent arranged(size(), size());
    resizeEvent(&arranged);
    if (shown)
        showPieceNames();
}

void MainWindow::followGridInMoreOptions()
{
    m_moreOptions->followGrid(cutsByPieceSize(), saveAsJpeg() && cutsJpegLosslessly());
    showPieceNames();
}

// The names of the selected picture's pieces, or of the first picture's when none is
// selected.
void MainWindow::showPieceNames()
{
    if (!m_moreOptionsShown)
        return;
    const int selected = m_fileList->selectedEntry();
    const int position = selected > 0 ? selected : (entryCount() > 0 ? 1 : 0);
    const QString path = position > 0 ? entryPath(position) : QString();
    m_moreOptions->showNamesFor(path, pictureSizeForNames(path), options());
}

// The picture's size as shown (turned as its orientation says), read from its header once.
QSize MainWindow::pictureSizeForNames(const QString& path)
{
    if (path.isEmpty())
        return {};
    if (m_namesPicture.first != path) {
        QImageReader reader(path);
        QSize size = reader.size();
        if (reader.transformation() & QImageIOHandler::TransformationRotate90)
            size.transpose();
        m_namesPicture = {path, size};
    }
    return m_namesPicture.second;
}

// A run the panel's options cannot make is said before it starts; nothing is written.
bool MainWindow::refusedByMoreOptions()
{
    const QString problem = m_moreOptions->problem(options());
    if (problem.isEmpty())
        return false;
    m_dialogs.message(problem, m_dialogs.applicationTitle(), MessageIcon::Exclamation);
    return true;
}

// What the grid preview draws beyond the fields: the options' shapes, or a poster's sheets.
PreviewExtras MainWindow::previewExtras() const
{
    PreviewExtras extras;
    extras.options = options();
    if (m_moreOptions->makesPosters()) {
        const PosterOptions poster = m_moreOptions->posterRequest();
        if (poster.problem.isEmpty())
            extras.poster = poster.request;
        else
            extras.posterProblem = poster.problem;
    }
    return extras;
}

} // namespace pantilo
