#include "CPageFactory.h"

#include <QPalette>
#include <QWidget>

QWidget* CPageFactory::CreatePage(PageTab tab, QWidget* parent) {
    // The record-an-entry pages, the statistics page and the settings centre take these places.
    static const char* const kNames[] = {"pageIncome", "pagePayout", "pageReport", "pageSettings"};
    auto* page = new QWidget(parent);
    page->setObjectName(QLatin1String(kNames[tab]));
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, Qt::white);
    page->setPalette(pal);
    page->hide();
    return page;
}
