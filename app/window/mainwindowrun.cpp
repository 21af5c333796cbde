// The main window as the split run's host: the list and the option fields it reads, and
// what it tells shown as the window shows it.
#include "app/window/mainwindow.h"

#include "app/window/moreoptionspanel.h"
#include "engine/errors/errorreport.h"
#include "engine/host/settingkeys.h"
#include "engine/platform/pathroutines.h"
#include "engine/split/optionfields.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

namespace pantilo {

int MainWindow::entryCount() const
{
    return m_fileList->entryCount();
}

QString MainWindow::entryPath(int position) const
{
    return m_fileList->entryText(position);
}

SplitOptions MainWindow::options() const
{
    OptionFieldTexts fields;
    fields.grid = gridFieldTexts();
    fields.outputFolder = outputFolderText();
    fields.quality = qualityText();
    fields.format =
        saveAsBmp() ? PieceFormat::Bmp : (saveAsPng() ? PieceFormat::Png : PieceFormat::Jpeg);
    SplitOptions options = optionsOfFields(fields);
    options.losslessJpeg = saveAsJpeg() && cutsJpegLosslessly();
    m_moreOptions->applyTo(options);
    return options;
}

bool MainWindow::saveAsJpeg() const
{
    return !saveAsBmp() && !saveAsPng();
}

bool MainWindow::cutsJpegLosslessly() const
{
    return m_losslessCheck->isChecked();
}

GridFieldTexts MainWindow::gridFieldTexts() const
{
    GridFieldTexts texts;
    texts.byPieceSize = cutsByPieceSize();
    if (texts.byPieceSize) {
        texts.pieceWidth = pieceWidthText();
        texts.pieceHeight = pieceHeightText();
    } else {
        texts.rows = rowsText();
        texts.columns = columnsText();
    }
    texts.overlap = overlapText();
    return texts;
}

// While the piece size is chosen, the two fields hold its width and height; the rows and
// columns wait in the store.
QString MainWindow::rowsText() const
{
    return cutsByPieceSize() ? readSetting(m_settings, SettingKeys::Rows) : m_rowsEdit->text();
}
QString MainWindow::columnsText() const
{
    return cutsByPieceSize() ? readSetting(m_settings, SettingKeys::Columns)
                             : m_columnsEdit->text();
}
bool MainWindow::cutsByPieceSize() const
{
    return m_pieceSizeOption->isChecked();
}
QString MainWindow::pieceWidthText() const
{
    return cutsByPieceSize() ? m_rowsEdit->text()
                             : readSetting(m_settings, SettingKeys::PieceWidth);
}
QString MainWindow::pieceHeightText() const
{
    return cutsByPieceSize() ? m_columnsEdit->text()
                             : readSetting(m_settings, SettingKeys::PieceHeight);
}
QString MainWindow::overlapText() const
{
    return m_overlapEdit->text();
}
QString MainWindow::outputFolderText() const
{
    return m_outputFolderEdit->text();
}
QString MainWindow::qualityText() const
{
    return m_qualityEdit->text();
}
bool MainWindow::saveAsBmp() const
{
    return m_bmpOption->isChecked();
}
bool MainWindow::saveAsPng() const
{
    return m_pngOption->isChecked();
}

void MainWindow::runStarted(int entryCount)
{
    m_progress.setMaximum(entryCount);
}

void MainWindow::entryStarted(int position, const QString& path)
{
    m_progress.setValue(position);
    m_progress.setText(QStringLiteral("Processing: ") + fileNameOfPath(path));
}

void MainWindow::stepFailed(const StepFailure& failure)
{
    showErrorReport(m_dialogs, splitRunReportContext(), failure.error, failure.step);
}

// The bar as it stands between runs.
void MainWindow::resetProgressBar()
{
    m_progress.setValue(0);
    m_progress.setText(QStringLiteral("Progress Bar"));
}

// A run that went through its entries sets the bar back before its closing message.
void MainWindow::runEnded(const RunEnd& end)
{
    if (end.how == RunEnding::Done || end.how == RunEnding::Stopped)
        resetProgressBar();
    m_dialogs.message(runEndingMessage(end).text, m_dialogs.applicationTitle(), MessageIcon::None);
}

} // namespace pantilo
