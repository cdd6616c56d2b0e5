#pragma once

#include <QComboBox>
#include <QFont>
#include <QPixmap>
#include <QRect>

class CQuorComboListBox;

// A combo box with a drop button drawn from bitmaps and a drop-down window of its own
// (CQuorComboListBox), which never takes the keyboard from the box. With completion on, typing
// the start of an entry completes it and selects the completed part; while Delete or
// Backspace is held, nothing is completed.
class CQuorComboBox : public QComboBox {
    Q_OBJECT
public:
    enum ArrowState { ArrowNormal = 1, ArrowHover = 2, ArrowPressed = 3 };

    explicit CQuorComboBox(QWidget* parent = nullptr);
    ~CQuorComboBox() override;

    // Plain look: Qt's own button and list.
    void SetNoSkin(int flag);
    void SetAutoComplete(int flag);
    bool IsMouseOver() const;
    // Entries of the own drop-down are this high (18 by default; the list draws 20).
    void SetListItemHeight();

    void showPopup() override;
    void hidePopup() override;
    bool IsDropDownVisible() const;
    CQuorComboListBox* GetDropDown() const { return m_pDropDown; }
    // Where the drop button is drawn, and the state it shows now.
    QRect GetArrowRect() const { return m_rcArrow; }
    int GetArrowState() const;
    // The outer frame colour shown now.
    QColor FrameColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnEditTextEdited(const QString& text);
    void OnRowChosen(int row);
    void AttachEdit();

    int m_nArrowWidth = 18;
    bool m_bButtonDown = false;
    bool m_bComplete = false;
    bool m_bSkinned = true;
    bool m_bSuspended = false;
    bool m_bMouseInside = false;
    bool m_bMouseOnArrow = false;
    QPixmap m_hArrow[3];  // normal, pressed, hover
    QRect m_rcArrow;
    QFont m_font;
    CQuorComboListBox* m_pDropDown;
    QObject* m_pEditWatched = nullptr;
};
