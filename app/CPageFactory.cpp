#include "CPageFactory.h"

#include <QPalette>
#include <QWidget>

#include "CRecordEntryDlg.h"
#include "CRecordListDlg.h"

QWidget* CPageFactory::CreatePage(PageTab tab, QWidget* parent) {
    // The record-an-entry pages, the statistics page and the settings centre take these places.
    static const char* const kNames[] = {"pageIncome", "pagePayout", "pageReport", "pageSettings"};
    if (tab == IPageHost::TabIncome || tab == IPageHost::TabPayout) {
        const bool income = tab == IPageHost::TabIncome;
        auto* entry =
            new CRecordEntryDlg(income ? QStringLiteral("收入") : QStringLiteral("支出"), parent);
        entry->setObjectName(QLatin1String(kNames[tab]));
        auto* list = new CRecordListDlg(income ? 1 : 0);
        list->SetEntryPage(entry);
        entry->hide();
        return entry;
    }
    auto* page = new QWidget(parent);
    page->setObjectName(QLatin1String(kNames[tab]));
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, Qt::white);
    page->setPalette(pal);
    page->hide();
    return page;
}
