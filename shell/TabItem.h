#pragma once

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

class CSkinImage;

// One tab of the main tab strip; the strip owns it and the page in it.
struct TabItem {
    QString strName;  // caption and key, unique in the strip
    QString strText;  // a second text, empty here
    QPointer<QWidget> pPage;
    CSkinImage* pIconNormal = nullptr;    // from the image cache, not owned
    CSkinImage* pIconSelected = nullptr;  // highlighted (selected, or hot and pressed)
    TabItem* pPrev = nullptr;  // the tab current before this one became current; may be itself
    QRect rc;                  // clickable rectangle, set while painting
    int bCloseHot = 0;
    int bClosable = 0;
};
