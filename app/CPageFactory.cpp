#include "CPageFactory.h"

#include <QPalette>
#include <QWidget>

#include "CRecordEntryDlg.h"
#include "CReportDlg.h"

QWidget* CPageFactory::CreatePage(PageTab tab, QWidget* parent) {
    static const char* const kNames[] = {"pageIncome", "pagePayout", "pageReport", "pageSettings"};
    if (tab == IPageHost::TabIncome || tab == IPageHost::TabPayout) {
        auto* entry = new CRecordEntryDlg(
            tab == IPageHost::TabIncome ? QStringLiteral("收入") : QStringLiteral("支出"), parent);
        entry->setObjectName(QLatin1String(kNames[tab]));
        entry->hide();
        return entry;
    }
    if (tab == IPageHost::TabReport) {
        auto* report = new CReportDlg(parent);
        report->setObjectName(QLatin1String(kNames[tab]));
        report->hide();
        return report;
    }
    // The settings centre takes this place.
    auto* page = new QWidget(parent);
    page->setObjectName(QLatin1String(kNames[tab]));
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, Qt::white);
    page->setPalette(pal);
    page->hide();
    return page;
}
