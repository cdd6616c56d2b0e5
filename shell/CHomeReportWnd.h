#pragma once

#include <QFont>
#include <QList>
#include <QRect>
#include <QWidget>

#include <memory>

class CSkinImage;

// A home-screen box: a title with its picture and a list of text links below, one per row of
// 20 pixels. A click on a link is reported with the link's index.
class CHomeReportWnd : public QWidget {
    Q_OBJECT
public:
    explicit CHomeReportWnd(QWidget* parent = nullptr);
    ~CHomeReportWnd() override;

    bool Create(const QString& title, const QRect& rect, QWidget* parent, int id);
    void SetIcon(const QString& path);
    int AddItem(const QString& text);
    int Count() const { return m_items.size(); }
    QRect ItemRect(int index) const { return m_items.value(index).rect; }
    int HoverIndex() const { return m_nHover; }
    // The area of the "more" menu (empty: none).
    void SetMoreRect(const QRect& rc) { m_rcMore = rc; }
    void Layout();

signals:
    void itemClicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Item {
        QString text;
        QRect rect;
    };
    int indexAt(const QPoint& pt) const;
    void post(int index);

    CSkinImage* m_pIcon = nullptr;
    CSkinImage* m_pItemBk = nullptr;
    QFont m_fontTitle, m_fontItem, m_fontLink;
    QList<Item> m_items;
    bool m_bInMore = false;
    QRect m_rcMore;
    int m_nDrawn = 0;
    int m_nHover = -1;
    QString m_strTitle;
    int m_nId = 0;
};
