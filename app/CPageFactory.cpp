/*
 * Builds the main window's page for each IPageHost tab, giving each page an object name and
 * returning it hidden. The income and payout tabs get a record entry page joined to a record list
 * of the same kind, and the report tab gets a report page. Before returning a new settings centre,
 * the settings tab registers, once per process, the makers CSetCenterDlg uses for its task pages
 * and the dialog the account page uses to set a first password.
 */
#include "CPageFactory.h"

#include <QWidget>

#include "CAccountSafeDlg.h"
#include "CClearDataDlg.h"
#include "CCreateUserDlg.h"
#include "CDataBackupDlg.h"
#include "COtherSetDlg.h"
#include "CRecordEntryDlg.h"
#include "CRecordListDlg.h"
#include "CReportDlg.h"
#include "CSetCenterDlg.h"

namespace {

// The settings centre's own pages; their status texts go to the centre's title band.
template <class Page>
void AddSettingsPage(int task) {
    // The page's StatusText signal is linked to ShowStatus only when the parent really is a
    // CSetCenterDlg. Under any other parent, the page is returned unconnected.
    CSetCenterDlg::SetPageMaker(task, [](QWidget* parent) -> QWidget* {
        auto* page = new Page(parent);
        if (auto* centre = qobject_cast<CSetCenterDlg*>(parent))
            QObject::connect(page, &Page::StatusText, centre, &CSetCenterDlg::ShowStatus);
        return page;
    });
}

template <>
void AddSettingsPage<CClearDataDlg>(int task) {
    // The clear-data page is registered without any signal connection.
    CSetCenterDlg::SetPageMaker(
        task, [](QWidget* parent) -> QWidget* { return new CClearDataDlg(parent); });
}

QWidget* Named(QWidget* page, const char* name) {
    page->setObjectName(QLatin1String(name));
    // Pages are returned hidden; the caller decides when one is shown.
    page->hide();
    return page;
}

}  // namespace

QWidget* CPageFactory::CreatePage(PageTab tab, QWidget* parent) {
    switch (tab) {
        case IPageHost::TabIncome:
        case IPageHost::TabPayout: {
            // The entry page with its record list below it.
            const bool income = tab == IPageHost::TabIncome;
            auto* entry = new CRecordEntryDlg(
                income ? QStringLiteral("收入") : QStringLiteral("支出"), parent);
            // 1 builds the income list and 0 the payout list, matching the entry page above.
            auto* list = new CRecordListDlg(income ? 1 : 0);
            list->SetEntryPage(entry);
            return Named(entry, income ? "pageIncome" : "pagePayout");
        }
        case IPageHost::TabReport:
            return Named(new CReportDlg(parent), "pageReport");
        // Any tab value not listed above also gets the settings page.
        case IPageHost::TabSettings:
        default: {
            // A function-local static runs its initialiser only once, so the makers and the
            // password dialog are registered when the first settings page is built.
            static const bool pagesAdded = [] {
                // The account page sets a first password with the shell's create-user form.
                CAccountSafeDlg::SetSetPasswordDialog(
                    [](QWidget* parent, const QString& user, QString* name, QString* email) {
                        CCreateUserDlg dlg(PageHost()->BusinessDatabase(),
                                           CCreateUserDlg::ModeCreate, user, parent);
                        // A cancelled form returns false and leaves name and email untouched. The
                        // form works on the business database that PageHost supplies.
                        if (dlg.DoModal() != QDialog::Accepted) return false;
                        *name = dlg.m_strUserName;
                        *email = dlg.m_strEmail;
                        return true;
                    });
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
