#pragma once

#include <QFont>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <map>
#include <memory>

class CSkinImage;

// A home-screen grid of up to nine picture items joined by arrows, in key order. A click (press
// and release over the same item) is reported with the item's key.
class CHomeListWnd : public QWidget {
    Q_OBJECT
public:
    struct Item {
        QString text;
        QImage picture;  // drawn with the magenta key colour left out
        QRect rect;      // set by painting
    };

    explicit CHomeListWnd(QWidget* parent = nullptr);
    ~CHomeListWnd() override;

    bool Create(const QRect& rect, QWidget* parent, int id);
    // 1; an existing key gets the new text and picture.
    int AddItem(int key, const QString& text, const QImage& picture);
    Item* FindItem(int key);
    void RemoveAllItems();
    // 1: compact layout (gaps 100 and -10); 0: grid (gaps 120 and 30).
    void SetCompact(int flag);
    int Id() const { return m_nId; }
    // The item under a point, as its key (-1 for none).
    int KeyAt(const QPoint& pt) const;
    int HoverKey() const { return m_nHover; }
    // Lays the items out as painting does (tests and hit-testing before the first paint).
    void Layout();

signals:
    void itemClicked(int key);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setHover(int key);

    std::map<int, std::unique_ptr<Item>> m_mapItems;
    QFont m_font;
    QColor m_crText = Qt::black;
    int m_nCellWidth = 90;
    int m_nCellHeight = 90;
    int m_nGapX = 120;
    int m_nGapY = 30;
    int m_nPressed = -1;
    int m_nHover = -1;
    CSkinImage* m_pItemBk = nullptr;
    CSkinImage* m_pHorizLeft = nullptr;
    CSkinImage* m_pHorizRight = nullptr;
    CSkinImage* m_pVertBottom = nullptr;
    CSkinImage* m_pVertTop = nullptr;
    CSkinImage* m_pRightTop = nullptr;
    CSkinImage* m_pRightBottom = nullptr;
    int m_bCompact = 0;
    int m_nId = 0;
};
