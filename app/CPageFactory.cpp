#include "CPageFactory.h"

#include <QPalette>
#include <QWidget>

#include "CRecordEntryDlg.h"

QWidget* CPageFactory::CreatePage(PageTab tab, QWidget* parent) {
    static const char* const kNames[] = {"pageIncome", "pagePayout", "pageReport", "pageSettings"};
    if (tab == IPageHost::TabIncome || tab == IPageHost::TabPayout) {
        auto* entry = new CRecordEntryDlg(
            tab == IPageHost::TabIncome ? QStringLiteral("收入") : QStringLiteral("支出"), parent);
        entry->setObjectName(QLatin1String(kNames[tab]));
        entry->hide();
        return entry;
    }
    // The statistics page and the settings centre take these places.
    auto* page = new QWidget(parent);
    page->setObjectName(QLatin1String(kNames[tab]));
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, Qt::white);
    page->setPalette(pal);
    page->hide();
    return page;
}
