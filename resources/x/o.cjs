/* Pantilo's skin: a Qt style sheet applied to the main window at start-up.
   Backgrounds of the window, frames, option buttons and labels come from the palette
   (the button-face colour with its text colour), so this sheet leaves them alone.
   Every colour it sets is a role of the palette, with its partner (a background with its
   text colour), so that a dark colour scheme gives dark buttons, header and bar with
   light text, and a light scheme light ones with dark text. */

QPushButton {
    color: palette(button-text);
    background-color: palette(button);
    border: 1px solid palette(mid);
    border-radius: 4px;
    padding: 3px 10px;
}
QPushButton:hover {
    background-color: palette(midlight);
    border-color: palette(highlight);
}
QPushButton:pressed {
    background-color: palette(mid);
    border-color: palette(highlight);
}
QPushButton:focus {
    border-color: palette(highlight);
}

QGroupBox {
    border: 1px solid palette(mid);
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
    border: 1px solid palette(mid);
    border-radius: 3px;
    padding: 1px 3px;
    selection-background-color: palette(highlight);
    selection-color: palette(highlighted-text);
}
QLineEdit:focus {
    border-color: palette(highlight);
}
QLineEdit:disabled {
    background-color: palette(window);
    color: palette(mid);
}

QTreeWidget {
    border: 1px solid palette(mid);
    selection-background-color: palette(highlight);
    selection-color: palette(highlighted-text);
}
QHeaderView::section {
    background-color: palette(button);
    color: palette(button-text);
    border: none;
    border-bottom: 1px solid palette(mid);
    padding: 3px 6px;
}

QProgressBar {
    background-color: palette(base);
    border: 1px solid palette(mid);
    border-radius: 4px;
    text-align: center;
    color: palette(text);
}
QProgressBar::chunk {
    background-color: palette(highlight);
    border-radius: 3px;
}

/* The chosen option's dot and a ticked box's mark in the palette's text colour on its base,
   so that they stand out as the window's texts do, light scheme or dark. */
QRadioButton::indicator, QCheckBox::indicator {
    width: 11px;
    height: 11px;
    border: 1px solid palette(text);
    background-color: palette(base);
}
QRadioButton::indicator {
    border-radius: 6px;
}
QRadioButton::indicator:checked {
    background-color: qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5,
                                      stop: 0 palette(text), stop: 0.5 palette(text),
                                      stop: 0.6 palette(base), stop: 1 palette(base));
}
QCheckBox::indicator:checked {
    width: 7px;
    height: 7px;
    padding: 2px;
    background-color: palette(text);
    background-clip: content;
}
QRadioButton::indicator:disabled, QCheckBox::indicator:disabled {
    border-color: palette(mid);
}
