#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QString>

class CColorPaletteWnd;

// A button that shows a colour and opens a palette under itself (above it near the bottom of
// the screen). Press and drag to a cell, or click and then click a cell; the chosen colour is
// reported and, when asked, written as "#RRGGBB" into another widget. A click outside the
// palette or Esc closes it without a change.
class CColorPickerBtn : public QAbstractButton {
    Q_OBJECT
public:
    explicit CColorPickerBtn(QWidget* parent = nullptr);
    ~CColorPickerBtn() override;

    // A widget (an edit or a label) whose text mirrors the colour.
    void SetTextWnd(QWidget* widget);
    QColor GetColor() const { return m_crColor; }
    void SetColor(const QColor& colour);
    QString GetColorText() const { return ColorText(m_crColor); }
    static QString ColorText(const QColor& colour);
    bool OpenPalette();
    void ClosePalette();
    bool IsPaletteOpen() const { return m_bPaletteOpen; }
    CColorPaletteWnd* GetPalette() const { return m_pPalette; }
    // The system colour dialog; its colour becomes the button's on OK.
    void OpenColorDialog();
    // The palette's answer: another colour is set, the same one only repaints.
    void OnPaletteColor(const QColor& colour);

    QSize sizeHint() const override { return QSize(40, 24); }

signals:
    void ColorChanged(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_pTextWnd;
    QColor m_crColor;
    CColorPaletteWnd* m_pPalette = nullptr;
    bool m_bPaletteOpen = false;
    bool m_bDragging = false;
};
