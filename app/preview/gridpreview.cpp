/*
 * Holds the grid preview window and the controller that ties it to the file list. The controller
 * adds a "Preview Grid" action and key handling to the list, follows the selection, and pulls
 * field texts, the lossless flag and extras from callbacks into the window. The window decodes the
 * picture on a single background thread; a shared request counter lets a decode that is no longer
 * wanted skip its work. showGrid then chooses what the canvas draws and the line under it. The
 * window's size is kept in the settings as text such as "720x600".
 */
#include "app/preview/gridpreview.h"

#include "app/preview/blocklines.h"
#include "app/preview/gridcanvas.h"
#include "engine/errors/runtimeerror.h"
#include "engine/host/settingkeys.h"
#include "engine/host/settings.h"
#include "filelist/filelistview.h"

#include <QAction>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPromise>
#include <QVBoxLayout>

#include <algorithm>
#include <new>

namespace pantilo {

namespace {

constexpr QSize DefaultWindowSize{720, 600};
constexpr QSize MinimumWindowSize{240, 200};

QString sizeText(const QSize& size)
{
    return QStringLiteral("%1 × %2").arg(size.width()).arg(size.height());
}

QString windowTitleFor(const QString& path)
{
    return QStringLiteral("Grid Preview - ") + QFileInfo(path).fileName();
}

// Runs on the decoding thread: nothing may escape it.
PreviewLoad loadPreview(const QString& path, const QSize& bound)
{
    // Failures are turned into the description line here, so that nothing thrown on the decoding
    // thread reaches the window.
    const auto failure = [&](const QString& reason) {
        return PreviewLoad{
            {}, QStringLiteral("Cannot read %1: %2.").arg(QFileInfo(path).fileName(), reason)};
    };
    try {
        return {decodePreview(path, bound), {}};
    } catch (const RuntimeError& error) {
        return failure(error.description());
    } catch (const std::bad_alloc&) {
        return failure(standardDescription(OutOfMemory));
    }
}

// "12 pieces of 512 × 512 px, the last column 200 px wide, the last row 100 px high": the
// first piece's size, and the last column's and row's where they differ from it.
QString tileDescription(const PieceGrid& grid, const QSize& pictureSize)
{
    const qint64 count = grid.pieceCount(pictureSize);
    // A grid that fits no piece in the picture says so rather than describing a first piece that
    // does not exist.
    if (count == 0)
        return QStringLiteral("No pieces in %1 px.").arg(sizeText(pictureSize));
    const QSize first = grid.cellRect(0, pictureSize).size();
    const QSize last = grid.cellRect(count - 1, pictureSize).size();
    // With 12 pieces of 512 × 512 whose last piece is 200 × 100, the text gets both tails: "the
    // last column 200 px wide" and "the last row 100 px high".
    QString text =
        QStringLiteral("%1 %2 of %3 px")
            .arg(count)
            .arg(count == 1 ? QStringLiteral("piece") : QStringLiteral("pieces"), sizeText(first));
    if (last.width() != first.width())
        text += QStringLiteral(", the last column %1 px wide").arg(last.width());
    if (last.height() != first.height())
        text += QStringLiteral(", the last row %1 px high").arg(last.height());
    return text;
}

// The largest piece the overlap makes: one of the first, second or last row and column.
QSize largestPiece(const PieceGrid& grid, const QSize& pictureSize)
{
    const int rows = grid.rowsIn(pictureSize);
    const int columns = grid.columnsIn(pictureSize);
    QSize largest;
    // For 5 rows the rows tried are 0, 1 and 4; for 1 row all three are 0. The same holds for
    // columns, so at most nine pieces are measured.
    for (const int row : {0, qMin(1, rows - 1), rows - 1}) {
        for (const int column : {0, qMin(1, columns - 1), columns - 1})
            largest = largest.expandedTo(
                grid.pieceRect(qint64(row) * columns + column, pictureSize).size());
    }
    return largest;
}

QString rowsAndColumnsDescription(const GridCounts& grid, const QSize& pictureSize)
{
    const QSize cell = grid.pieceGrid().cellSize(pictureSize);
    const QString counts = rowsAndColumnsText(grid.rows, grid.columns);
    // Cells under one pixel mean the counts are larger than the picture.
    if (cell.width() < 1 || cell.height() < 1)
        return counts + QStringLiteral(" do not fit in %1 px.").arg(sizeText(pictureSize));
    QString text = counts + QStringLiteral(", pieces of %1 px").arg(sizeText(cell));
    // The pixels left over after whole cells: if cellSize gives 333 for 3 columns in 1000 px,
    // right is 1.
    const int right = pictureSize.width() - cell.width() * grid.columns;
    const int bottom = pictureSize.height() - cell.height() * grid.rows;
    if (right > 0)
        text += QStringLiteral(", %1 px dropped at the right").arg(right);
    if (bottom > 0)
        text += QString::fromLatin1(right > 0 ? ", %1 px at the bottom"
                                              : ", %1 px dropped at the bottom")
                    .arg(bottom);
    if (grid.cutCells == 0)
        text += QStringLiteral("; the run writes none of them");
    else if (grid.cutCells < grid.rows * grid.columns)
        text += QStringLiteral("; the run writes only the first %1").arg(grid.cutCells);
    return text;
}

// Why the fields give no grid, in the words of the fields shown.
QString blankNote(const PreviewExtras& extras)
{
    return extras.options.blankTolerance ? QStringLiteral(" Blank pieces are left out.")
                                         : QString();
}

QString noGridText(const GridFieldTexts& texts)
{
    // The overlap is checked first, so an invalid overlap is reported even when the other fields
    // are also wrong.
    if (!overlapOfField(texts.overlap))
        return QStringLiteral("No grid: the overlap must be a whole number of pixels from 0.");
    if (texts.byPieceSize)
        return QStringLiteral("No grid: the piece width and height must be whole numbers of "
                              "pixels from 1.");
    return QStringLiteral("No grid: rows and columns must be numbers from 1 to 32767.");
}

} // namespace

QString gridDescription(const GridCounts& grid, const QSize& pictureSize)
{
    const PieceGrid pieces = grid.pieceGrid();
    // A counted grid whose cells are empty gets only its counts line, with no overlap note, since
    // there is no piece to grow.
    if (!grid.isTiled() && pieces.cellSize(pictureSize).isEmpty()) // no piece to grow
        return rowsAndColumnsDescription(grid, pictureSize);
    QString text = grid.isTiled() ? tileDescription(pieces, pictureSize)
                                  : rowsAndColumnsDescription(grid, pictureSize);
    // The overlap note needs at least one piece actually written.
    if (grid.overlap > 0 && grid.piecesCut(pictureSize) > 0)
        text += QStringLiteral("; overlapping by %1 px, pieces up to %2 px")
                    .arg(grid.overlap)
                    .arg(sizeText(largestPiece(pieces, pictureSize)));
    return text;
}

GridPreviewWindow::GridPreviewWindow(Settings& settings, QWidget* parent)
    : QWidget(parent, Qt::Window), m_settings(settings), m_canvas(new GridCanvas(this)),
      m_description(new QLabel(this))
{
    setObjectName(QStringLiteral("GridPreview"));
    setWindowTitle(QStringLiteral("Grid Preview"));
    setMinimumSize(MinimumWindowSize);
    m_description->setObjectName(QStringLiteral("GridDescription"));
    m_description->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_description->setWordWrap(true); // a long line wraps rather than being cut off
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 6);
    layout->addWidget(m_canvas, 1);
    // The whole width, centred within it: a line of two sentences wraps into the window.
    m_description->setAlignment(Qt::AlignHCenter);
    layout->addWidget(m_description);
    restoreSize();
    // One thread only, so decodes run one at a time in the order asked.
    m_decoder.setMaxThreadCount(1);
    connect(&m_decoded, &QFutureWatcher<PreviewLoad>::finished, this,
            &GridPreviewWindow::pictureDecoded);
    // The size guard decides what fits, as for the run; set here, on the window's thread.
    QImageReader::setAllocationLimit(0);
}

GridPreviewWindow::~GridPreviewWindow()
{
    // Closing the program destroys the window while it is shown, without a hide event.
    if (isVisible())
        rememberSize();
}

void GridPreviewWindow::showFile(const QString& path)
{
    m_path = path;
    setWindowTitle(windowTitleFor(path));
    // The old picture and failure are cleared first, so the canvas shows nothing and showGrid
    // shows the "Reading" line until the decode finishes.
    m_loading = true;
    m_picture = PreviewPicture();
    m_failure.clear();
    m_canvas->setPicture(m_picture);
    showGrid();
    // Each request takes the next number of the shared counter. The task decodes only if no later
    // request has been made by the time it starts; a skipped task finishes with no result.
    const int request = ++*m_latestRequest;
    auto promise = std::make_shared<QPromise<PreviewLoad>>();
    // The watcher is moved onto the new future before the task starts, so only this request's
    // finish reaches pictureDecoded.
    m_decoded.setFuture(promise->future());
    promise->start();
    m_decoder.start([promise, path, request, latest = m_latestRequest] {
        if (*latest == request)
            promise->addResult(loadPreview(path, decodeBound()));
        promise->finish();
    });
}

void GridPreviewWindow::pictureDecoded()
{
    // A future that finished without a result belongs to a skipped request; the later request will
    // deliver its own.
    if (m_decoded.future().resultCount() == 0) // skipped for a later request
        return;
    const PreviewLoad load = m_decoded.result();
    m_loading = false;
    m_picture = load.picture;
    m_failure = load.failure;
    m_canvas->setPicture(m_picture);
    showGrid();
}

void GridPreviewWindow::setFieldTexts(const GridFieldTexts& texts)
{
    m_fieldTexts = texts;
    showGrid();
}

void GridPreviewWindow::setLossless(bool lossless)
{
    m_lossless = lossless;
    showGrid();
}

void GridPreviewWindow::setExtras(const PreviewExtras& extras)
{
    m_extras = extras;
    showGrid();
}

QString GridPreviewWindow::description() const
{
    return m_description->text();
}

void GridPreviewWindow::showGrid()
{
    const std::optional<GridCounts> grid = gridOfFields(m_fieldTexts);
    m_canvas->setGrid(grid);
    // The lossless line needs a valid grid and a picture that loaded without failure. blockLinesOf
    // reads the file here, on the window's thread.
    const bool lossless = m_lossless && grid && !m_loading && m_failure.isEmpty();
    const BlockLines lines = lossless ? blockLinesOf(m_path, *grid) : BlockLines();
    // An empty list clears any earlier pieces, so the plain grid shows unless lossless pieces or
    // shaped pieces replace it.
    m_canvas->setPieces(lines.pieces);
    // Priority runs: lossless lines first, then shaped pieces (which set their own text and end
    // here), then reading, then the failure, then an invalid grid, then the plain grid's
    // description.
    if (lossless)
        m_description->setText(lines.text);
    else if (!m_loading && m_failure.isEmpty() && showShapedPieces())
        return;
    else if (m_loading)
        m_description->setText(QStringLiteral("Reading %1…").arg(QFileInfo(m_path).fileName()));
    else if (!m_failure.isEmpty())
        m_description->setText(m_failure);
    else if (!grid)
        m_description->setText(noGridText(m_fieldTexts));
    else
        m_description->setText(gridDescription(*grid, m_picture.fullSize) + blankNote(m_extras));
}

// A poster's sheets, or the pieces the options shape beyond the plain grid; false when
// there are none of either, and the plain grid shows.
bool GridPreviewWindow::showShapedPieces()
{
    std::optional<ShapedPieces> shaped;
    // A poster problem wins over a poster, and a poster wins over shaped options. The options
    // shape pieces only when they carry their own grid counts.
    if (!m_extras.posterProblem.isEmpty())
        shaped = ShapedPieces{{}, {}, QStringLiteral("No poster: %1").arg(m_extras.posterProblem)};
    else if (m_extras.poster)
        shaped = posterSheets(*m_extras.poster, m_picture.fullSize);
    else if (m_extras.options.grid.counts)
        shaped = shapedPieces(m_extras.options, m_picture.fullSize);
    if (!shaped)
        return false;
    m_canvas->setPieces(shaped->pieces, shaped->labels);
    // The blank-pieces note is added for shaped pieces only, never for a poster's sheets.
    m_description->setText(shaped->text + (m_extras.poster ? QString() : blankNote(m_extras)));
    return true;
}

void GridPreviewWindow::keyPressEvent(QKeyEvent* event)
{
    // Only a bare Escape closes the window; Escape with a modifier goes to the base handling.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void GridPreviewWindow::hideEvent(QHideEvent* event)
{
    rememberSize();
    QWidget::hideEvent(event);
}

void GridPreviewWindow::restoreSize()
{
    const QStringList parts =
        m_settings.value(SettingKeys::PreviewSize.name, SettingKeys::PreviewSize.defaultValue)
            .split(u'x');
    QSize size = DefaultWindowSize;
    // "800x600" gives 800 by 600. Text that is not two parts, or a size below 240 × 200 (toInt's 0
    // for bad digits included), falls back to 720 × 600.
    if (parts.size() == 2) {
        const QSize stored(parts[0].toInt(), parts[1].toInt());
        if (stored.width() >= MinimumWindowSize.width()
            && stored.height() >= MinimumWindowSize.height())
            size = stored;
    }
    resize(size);
}

void GridPreviewWindow::rememberSize()
{
    const QString value = QStringLiteral("%1x%2").arg(width()).arg(height());
    // The setting is written only when the size differs from what is stored.
    if (m_settings.value(SettingKeys::PreviewSize.name, SettingKeys::PreviewSize.defaultValue)
        != value)
        m_settings.setValue(SettingKeys::PreviewSize.name, value);
}

GridPreviewController::GridPreviewController(FileListView& list, QLineEdit& rows,
                                             QLineEdit& columns, Settings& settings,
                                             QWidget* parent)
    : QObject(parent), m_list(list), m_rows(rows), m_columns(columns), m_settings(settings),
      m_parent(parent), m_previewAction(new QAction(QStringLiteral("Preview Grid"), &list))
{
    // Key presses reach the list itself, and context-menu events reach its viewport, so both are
    // filtered.
    m_list.installEventFilter(this);
    m_list.viewport()->installEventFilter(this);
    // The list holds the action for the menu, but the viewport's context-menu event is taken in
    // eventFilter and shown by showContextMenu.
    m_list.setContextMenuPolicy(Qt::ActionsContextMenu);
    m_list.addAction(m_previewAction);
    connect(m_previewAction, &QAction::triggered, this,
            &GridPreviewController::previewSelectedEntry);
    connect(&m_list, &QTreeWidget::itemSelectionChanged, this,
            &GridPreviewController::followSelection);
    // The action starts enabled only if an entry is already selected.
    m_previewAction->setEnabled(!selectedPath().isEmpty());
    connect(&m_rows, &QLineEdit::textChanged, this, &GridPreviewController::followFields);
    connect(&m_columns, &QLineEdit::textChanged, this, &GridPreviewController::followFields);
    // By default only rows and columns are read; setFieldSource replaces this with a fuller
    // source.
    m_fieldTexts = [this] {
        GridFieldTexts texts;
        texts.rows = m_rows.text();
        texts.columns = m_columns.text();
        return texts;
    };
}

void GridPreviewController::setFieldSource(std::function<GridFieldTexts()> fieldTexts)
{
    m_fieldTexts = std::move(fieldTexts);
    followFields();
}

void GridPreviewController::previewSelectedEntry()
{
    const QString path = selectedPath();
    if (path.isEmpty())
        return;
    if (!m_window)
        m_window = new GridPreviewWindow(m_settings, m_parent);
    m_window->setFieldTexts(m_fieldTexts());
    // A lossless source that was never set counts as false.
    m_window->setLossless(m_lossless && m_lossless());
    if (m_extras)
        m_window->setExtras(m_extras());
    // The fields, flag and extras are set before showFile, so its first showGrid uses the current
    // values.
    m_window->showFile(path);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

bool GridPreviewController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list.viewport() && event->type() == QEvent::ContextMenu) {
        showContextMenu(*static_cast<QContextMenuEvent*>(event));
        return true;
    }
    if (watched == &m_list && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool opens = key->key() == Qt::Key_Space || key->key() == Qt::Key_Return
                           || key->key() == Qt::Key_Enter;
        // The keypad flag is ignored so the keypad's Enter works too; any other modifier leaves
        // the key to the list.
        if (opens && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier
            && !selectedPath().isEmpty()) {
            previewSelectedEntry();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void GridPreviewController::showContextMenu(const QContextMenuEvent& event)
{
    QMenu::exec(m_list.actions(), event.globalPos(), nullptr, &m_list);
    // The menu took the button's release, so the list never saw its mouse-up: without one,
    // its reorder flag (set by the press, any button) stays up and the next hover over the
    // list would move the entry.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(event.pos()),
                        QPointF(event.globalPos()), Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_list.viewport(), &release);
}

void GridPreviewController::followSelection()
{
    const QString path = selectedPath();
    m_previewAction->setEnabled(!path.isEmpty());
    // The window follows the selection only while shown, and only to a different, non-empty path,
    // so a file is not reloaded without need.
    if (m_window && m_window->isVisible() && !path.isEmpty() && path != m_window->filePath())
        m_window->showFile(path);
}

void GridPreviewController::setExtrasSource(std::function<PreviewExtras()> extras)
{
    m_extras = std::move(extras);
    followFields();
}

void GridPreviewController::setLosslessSource(std::function<bool()> lossless)
{
    m_lossless = std::move(lossless);
    followFields();
}

void GridPreviewController::followFields()
{
    // Before the first preview there is no window to update.
    if (!m_window)
        return;
    m_window->setLossless(m_lossless && m_lossless());
    if (m_extras)
        m_window->setExtras(m_extras());
    // Each setter redraws through showGrid, so one change causes up to three redraws. The field
    // texts come last so that the final one uses all the new values.
    m_window->setFieldTexts(m_fieldTexts());
}

QString GridPreviewController::selectedPath() const
{
    const int position = m_list.selectedEntry();
    // Only a position above 0 counts as a selection; anything else gives an empty path, which the
    // callers treat as none.
    return position > 0 ? m_list.entryText(position) : QString();
}

} // namespace pantilo
