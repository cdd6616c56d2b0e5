#include "CPageFactory.h"

#include <QWidget>

#include "CAccountSafeDlg.h"
#include "CClearDataDlg.h"
#include "CDataBackupDlg.h"
#include "COtherSetDlg.h"
#include "CRecordEntryDlg.h"
#include "CReportDlg.h"
#include "CSetCenterDlg.h"

namespace {

// The settings centre's own pages; their status texts go to the centre's title band.
template <class Page>
void AddSettingsPage(int task) {
    CSetCenterDlg::SetPageMaker(task, [](QWidget* parent) -> QWidget* {
        auto* page = new Page(parent);
        if (auto* centre = qobject_cast<CSetCenterDlg*>(parent))
            QObject::connect(page, &Page::StatusText, centre, &CSetCenterDlg::ShowStatus);
        return page;
    });
}

template <>
void AddSettingsPage<CClearDataDlg>(int task) {
    CSetCenterDlg::SetPageMaker(
        task, [](QWidget* parent) -> QWidget* { return new CClearDataDlg(parent); });
}

QWidget* Named(QWidget* page, const char* name) {
    page->setObjectName(QLatin1String(name));
    page->hide();
    return page;
}

}  // namespace

QWidget* CPageFactory::CreatePage(PageTab tab, QWidget* parent) {
    switch (tab) {
        case IPageHost::TabIncome:
            return Named(new CRecordEntryDlg(QStringLiteral("收入"), parent), "pageIncome");
        case IPageHost::TabPayout:
            return Named(new CRecordEntryDlg(QStringLiteral("支出"), parent), "pagePayout");
        case IPageHost::TabReport:
            return Named(new CReportDlg(parent), "pageReport");
        case IPageHost::TabSettings:
        default: {
            static const bool pagesAdded = [] {
                AddSettingsPage<CAccountSafeDlg>(CSetCenterDlg::TaskAccount);
                AddSettingsPage<CDataBackupDlg>(CSetCenterDlg::TaskBackup);
                AddSettingsPage<CClearDataDlg>(CSetCenterDlg::TaskClearData);
                AddSettingsPage<COtherSetDlg>(CSetCenterDlg::TaskOtherSet);
                return true;
            }();
            (void)pagesAdded;
            return Named(new CSetCenterDlg(parent), "pageSettings");
        }
    }
}
