/* Pantilo's skin: a Qt style sheet applied to the main window at start-up.
   Backgrounds of the window, frames, option buttons and labels come from the palette
   (the button-face colour with its text colour), so this sheet leaves them alone.
   A colour set here comes with its partner (a background with its text colour), or the
   text could vanish under a dark colour scheme; what is not set follows the palette. */

QPushButton {
    color: #1d2a3a;
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #fdfdfe, stop: 1 #e3e8ef);
    border: 1px solid #9aa8ba;
    border-radius: 4px;
    padding: 3px 10px;
}
QPushButton:hover {
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #ffffff, stop: 1 #d6e4f5);
    border-color: #3d7bd9;
}
QPushButton:pressed {
    background-color: #c8d9f0;
    border-color: #2a62b8;
}
QPushButton:focus {
    border-color: #3d7bd9;
}

QGroupBox {
    border: 1px solid #b3bfcd;
    border-radius: 5px;
    margin-top: 8px;
    padding-top: 4px;
}
QGroupBox::title {
    subcontrol-origin: margin;
    left: 8px;
    padding: 0 3px;
}

QLineEdit {
    border: 1px solid #a8b4c4;
    border-radius: 3px;
    padding: 1px 3px;
    selection-background-color: #3d7bd9;
}
QLineEdit:focus {
    border-color: #3d7bd9;
}
QLineEdit:disabled {
    background-color: #eef1f5;
    color: #8a94a3;
}

QTreeWidget {
    border: 1px solid #a8b4c4;
    selection-background-color: #3d7bd9;
    selection-color: #ffffff;
}
QHeaderView::section {
    background-color: #e7ecf3;
    color: #1d2a3a;
    border: none;
    border-bottom: 1px solid #b3bfcd;
    padding: 3px 6px;
}

QProgressBar {
    background-color: #ffffff;
    border: 1px solid #a8b4c4;
    border-radius: 4px;
    text-align: center;
    color: #1d2a3a;
}
QProgressBar::chunk {
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #7fb0f0, stop: 1 #3d7bd9);
    border-radius: 3px;
}
