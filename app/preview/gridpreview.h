#pragma once

#include "app/preview/gridcanvas.h"
#include "app/preview/shapedpieces.h"
#include "engine/image/decode/previewdecoder.h"

#include <QFutureWatcher>
#include <QObject>
#include <QThreadPool>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QContextMenuEvent;
class QLabel;
class QLineEdit;

namespace pantilo {

class FileListView;
class Settings;

// The line under the picture: "2 × 3 pieces of 333 × 250 px, 1 px dropped at the right", or
// "12 pieces of 512 × 512 px, the last column 200 px wide", then the overlap and the largest
// piece it makes.
QString gridDescription(const GridCounts& grid, const QSize& pictureSize);

// What a decode for the preview gives: the picture, or why there is none.
struct PreviewLoad {
    PreviewPicture picture;
    QString failure;
};

// A window that shows one picture reduced to fit, with the grid of the run drawn over it
// and a line that tells the pieces' size. Esc closes it; its size is remembered.
//
// Pictures are decoded on a thread of the window's own, so the window opens at once and
// stays responsive while a large file is read: a 100-megapixel JPEG takes about half a
// second even reduced. Only the latest file asked for is shown; files asked for in between
// are skipped when their turn comes.
class GridPreviewWindow : public QWidget {
    Q_OBJECT
public:
    GridPreviewWindow(Settings& settings, QWidget* parent = nullptr);
    ~GridPreviewWindow() override;

    // Starts decoding the file reduced and shows it when done; a file that cannot be read
    // is said so.
    void showFile(const QString& path);
    // True from showFile until its picture (or failure) is shown.
    bool isLoading() const { return m_loading; }
    // Draws the grid for the fields' texts over the picture shown.
    void setFieldTexts(const GridFieldTexts& texts);
    // Whether JPEG pictures are cut losslessly, on the lines of their blocks.
    void setLossless(bool lossless);
    // The options beyond the fields (edges, margin, spacing, blank pieces, slides, a poster).
    void setExtras(const PreviewExtras& extras);

    QString filePath() const { return m_path; }
    QString description() const;
    const PreviewPicture& picture() const { return m_picture; }

    // The reduced picture fits within this size.
    static QSize decodeBound() { return {1280, 1024}; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void restoreSize();
    void rememberSize();
    void pictureDecoded();
    void showGrid();
    bool showShapedPieces();

    Settings& m_settings;
    GridCanvas* m_canvas = nullptr;
    QLabel* m_description = nullptr;
    QString m_path;
    QString m_failure; // why the file could not be read; empty when it could
    PreviewPicture m_picture;
    GridFieldTexts m_fieldTexts;
    bool m_lossless = false;
    PreviewExtras m_extras;
    bool m_loading = false;
    // The number of the latest request; a decode whose number is older is skipped.
    std::shared_ptr<std::atomic<int>> m_latestRequest = std::make_shared<std::atomic<int>>(0);
    QFutureWatcher<PreviewLoad> m_decoded;
    QThreadPool m_decoder; // last, so that it is destroyed first: it waits for a decode
};

// Connects a grid preview to the main window's list and fields: Space or Enter on an entry,
// or "Preview Grid" in the list's context menu, opens it for the selected entry; it then
// follows the selection and the grid's fields (the rows and columns fields, which hold the
// piece size when that is chosen).
class GridPreviewController : public QObject {
    Q_OBJECT
public:
    GridPreviewController(FileListView& list, QLineEdit& rows, QLineEdit& columns,
                          Settings& settings, QWidget* parent);

    // Opens (or raises) the window for the selected entry; nothing when none is selected.
    void previewSelectedEntry();
    // Created when first opened.
    GridPreviewWindow* window() const { return m_window; }
    QAction* previewAction() const { return m_previewAction; }
    // Where the grid's texts come from, when not from the two fields alone (the piece size
    // choice and the overlap); call followFields when one of its other fields changes.
    void setFieldSource(std::function<GridFieldTexts()> fieldTexts);
    // Whether the run cuts JPEG pictures losslessly; call followFields when it changes.
    void setLosslessSource(std::function<bool()> lossless);
    // Where the options beyond the fields come from; followFields when they change.
    void setExtrasSource(std::function<PreviewExtras()> extras);
    void followFields();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showContextMenu(const QContextMenuEvent& event);
    void followSelection();
    QString selectedPath() const;

    FileListView& m_list;
    QLineEdit& m_rows;
    QLineEdit& m_columns;
    Settings& m_settings;
    QWidget* m_parent;
    std::function<GridFieldTexts()> m_fieldTexts;
    std::function<bool()> m_lossless;
    std::function<PreviewExtras()> m_extras;
    QAction* m_previewAction;
    GridPreviewWindow* m_window = nullptr;
};

} // namespace pantilo
