#pragma once

#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QList>
#include <QPixmap>

#include "CIconComboItem.h"

// The flat combo box of the settings pages: a one-pixel frame that turns light blue while the
// mouse is over the box, a drawn drop arrow, the chosen text, and optionally an icon before
// each entry. Each entry carries its own record (icon index and text), so equal texts never
// share or lose one another's record.
class CIconComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CIconComboBox(QWidget* parent = nullptr);
    ~CIconComboBox() override;

    // Appends an entry with its record; returns its index.
    int AddItem(const QString& text, int icon = -1);
    int AddItemRecord(const CIconComboItem& record);
    // Removes that entry and its record; returns the number of entries left, or -1 for an
    // index out of range.
    int DeleteItem(int index);
    // The entry's record; false (record unchanged) for an index out of range.
    bool FindItem(int index, CIconComboItem* record) const;
    // Icons by index and their size; entries grow to size + 6 pixels.
    void SetImageList(const QList<QPixmap>& icons, int iconSize);
    // The font as a point size in tenths of a point.
    void SetPointFont(int tenths);
    // Draws the face from the bitmaps of the Skin2 folder.
    void SetSkinMode(int flag);
    int GetSkinMode() const { return m_nSkinMode; }
    // Drop-button pictures (normal, hover) and the frame colour.
    void SetButtonBitmaps(const QString& normal, const QString& hover, const QColor& border);
    void SetBorderColor(const QColor& colour);
    void SetTextColor(const QColor& colour);
    // Colours of the highlighted entry in the open list.
    void SetSelectedColors(const QColor& text, const QColor& background);

    bool IsHovering() const { return m_bHovering; }
    bool IsOverButton() const { return m_bOverButton; }
    // The frame colour shown now.
    QColor FrameColor() const;
    int GetIconSize() const { return m_nIconSize; }
    QPixmap IconAt(int icon) const;
    QColor TextColor() const { return m_crText; }
    QColor SelectedText() const { return m_crSelText; }
    QColor SelectedBack() const { return m_crSelBack; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void DrawFrameAndButton(QPainter& p);
    void DrawCurrentItem(QPainter& p);
    void DrawSkinFace(QPainter& p);
    void PlaceEdit();

    QFont m_font;
    int m_nIconSize = 16;
    int m_nButtonWidth = 20;
    QList<QPixmap> m_icons;
    QPixmap m_hButton[2];
    QColor m_crBorder{0xB2, 0xB2, 0xB2};
    bool m_bHovering = false;
    bool m_bOverButton = false;
    QColor m_crText{0x28, 0x37, 0x64};
    QColor m_crSelText{0x32, 0x32, 0x32};
    QColor m_crItemBack{0xFF, 0xFF, 0xFF};
    QColor m_crSelBack{0xEA, 0xF3, 0xFD};
    QColor m_crHoverBorder{0x57, 0xC7, 0xFF};
    int m_nSkinMode = 0;
};
