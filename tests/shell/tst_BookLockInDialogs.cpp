// The program's file and folder dialogs, shown the program folder, leave the program's lock on
// its book: they tell the listed files' types from their names, so nothing in the process
// opens and closes data.info or its log beside SQLite (which would drop every lock the process
// holds on the file). Another program that opens and closes the book afterwards then finds it
// in use, leaves the log with the latest saves where it is, and the owner saves on.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <unistd.h>

#include "AnotherProgram.h"
#include "CDataBackupDlg.h"
#include "CGrapRadioBox.h"
#include "CImportDlg.h"
#include "CInfoPageBase.h"
#include "CMsgLeadDlg.h"
#include "CNumberEdit.h"
#include "CPageFactory.h"
#include "CRecordEntryDlg.h"
#include "CSaleBill.h"
#include "CSetCenterDlg.h"
#include "CSkinBtn.h"
#include "CSkinMsgDlg.h"
#include "CZelMainDlg.h"
#include "MainWindowKit.h"
#include "PopupTestKit.h"
#include "ProcessLocks.h"
#include "TestFolder.h"
#include "UiWait.h"

namespace {

// The first-use tips and bubbles, closed as they come; every message box is recorded and
// answered, so that one the test does not expect shows in its failure.
class TipsAndBoxes {
public:
    TipsAndBoxes() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible()) return;
            if (auto* tip = qobject_cast<CMsgLeadDlg*>(modal)) {
                QTest::mouseClick(tip->findChildren<CSkinBtn*>().last(), Qt::LeftButton);
            } else if (auto* box = qobject_cast<CSkinMsgDlg*>(modal)) {
                said << box->Text();
                auto* ok = box->findChild<QWidget*>(QStringLiteral("btnOK"));
                QTest::mouseClick(
                    ok && ok->isVisible() ? ok : box->findChild<QWidget*>("btnCancel"),
                    Qt::LeftButton);
            }
        });
        m_timer.start(5);
    }
    QStringList said;

private:
    QTimer m_timer;
};

template <class T>
T* PageOf(CZelMainDlg& w) {
    return dynamic_cast<T*>(w.GetCurrentPage());
}

void SelectTab(CZelMainDlg& w, int position, const QString& name) {
    ClickTab(w.TabCtrl(), position);
    TQB_TRY_COMPARE(w.TabCtrl()->CurrentItem()->strName, name);
    TQB_TRY_VERIFY(w.GetCurrentPage() && w.GetCurrentPage()->isVisible());
}

// The button of the widget with the caption, as the user finds it.
QAbstractButton* ButtonOf(QWidget* in, const QString& caption) {
    for (auto* b : in->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->text() == caption) return b;
    ADD_FAILURE() << "no button " << caption.toStdString();
    return nullptr;
}

// One task of the settings centre, shown.
QWidget* OpenTask(CZelMainDlg& w, int task) {
    SelectTab(w, 3, QStringLiteral("设置"));
    auto* centre = PageOf<CSetCenterDlg>(w);
    EXPECT_TRUE(centre);
    if (!centre) return nullptr;
    EXPECT_SOON(!centre->TipPending() && !QApplication::activeModalWidget());
    QTest::mouseClick(centre, Qt::LeftButton, {}, centre->TaskRect(task).center());
    QWidget* page = centre->ShownPage();
    EXPECT_TRUE(page && page->isVisible());
    return page;
}

void SaveIncome(CZelMainDlg& w, const QString& amount) {
    SelectTab(w, 0, QStringLiteral("收入"));
    auto* page = PageOf<CRecordEntryDlg>(w);
    ASSERT_TRUE(page);
    const int before = w.BusinessDatabase().execScalar("select count(*) from Income;");
    TQB_TRY_VERIFY(!QApplication::activeModalWidget());
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    page->AmountEdit()->setFocus();
    QTest::keyClicks(page->AmountEdit(), amount);
    QTest::keyClick(page->AmountEdit(), Qt::Key_Return);
    TQB_TRY_COMPARE(w.BusinessDatabase().execScalar("select count(*) from Income;"), before + 1);
}

// What the user does in a file dialog: goes to the program folder, looks at its files in the
// detail view (their types shown), and cancels. The dialog starts elsewhere, so that it reads
// the program folder anew; it leaves elsewhere too, for the next dialog to start there.
void LookAtTheProgramFolder(QFileDialog* d, const QString& elsewhere, const QString& shot) {
    auto* model = d->findChild<QFileSystemModel*>();
    ASSERT_TRUE(model);
    QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
    if (auto* detail = d->findChild<QToolButton*>(QStringLiteral("detailModeButton")))
        QTest::mouseClick(detail, Qt::LeftButton);
    const QString folder = QDir::cleanPath(TestProgramFolder());
    d->setDirectory(folder);
    // The model has listed the folder, and found the type of each file, before it says so.
    TQB_TRY_VERIFY(loaded.contains(QVariantList{folder}));
    d->grab().save(ScreenshotPath(shot));
    QApplication::processEvents();
    EXPECT_TRUE(HoldsLockOn(getpid(), TestProgramFolder() + "data.info")) << shot.toStdString();
    d->setDirectory(elsewhere);
    d->reject();
}

}  // namespace

class BookLockInDialogs : public FreshBookTest {};

TEST_F(BookLockInDialogs, EveryFileDialogLeavesTheProgramsLockOnTheBook) {
    // Where the dialogs start: not the program folder.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(elsewhere.path());
    const auto restoreCwd = qScopeGuard([&] { QDir::setCurrent(cwd); });

    // The import dialog offers the template the program folder holds.
    const QString templates = TestProgramFolder() + "template";
    if (!QFileInfo::exists(templates))
        ASSERT_TRUE(QFile::link(QStringLiteral(TQB_SOURCE_DIR "/data/template"), templates));

    CPageFactory pages;
    CZelMainDlg w(&pages);
    StartMainWindow(w);
    TipsAndBoxes tips;
    const QString data = TestProgramFolder() + "data.info";
    SaveIncome(w, "10");
    ASSERT_TRUE(HoldsLockOn(getpid(), data));

    const auto look = [&](const QString& shot) {
        return WhenModal<QFileDialog>(
            [&, shot](QFileDialog* d) { LookAtTheProgramFolder(d, elsewhere.path(), shot); });
    };
    // Opens the import dialog of the products page; inside, the action, then its 取消.
    const auto inImport = [&](const std::function<void(CImportDlg*)>& action) {
        QWidget* products = OpenTask(w, CSetCenterDlg::TaskProducts);
        ASSERT_TRUE(products);
        const ModalWait import = WhenModal<CImportDlg>([&](CImportDlg* d) {
            action(d);
            QTest::mouseClick(d->CancelButton(), Qt::LeftButton);
        });
        QTest::mouseClick(ButtonOf(products, QStringLiteral("导入商品资料")), Qt::LeftButton);
        TQB_TRY_VERIFY(import.Done());
    };
    const struct {
        const char* name;
        std::function<void()> open;
    } dialogs[] = {
        {"import_browse",
         [&] {
             inImport([&](CImportDlg* d) {
                 const ModalWait chooser = look("lock_dialog_import_browse.png");
                 QTest::mouseClick(d->findChild<QWidget*>("btnBrowse"), Qt::LeftButton);
                 EXPECT_TRUE(chooser.Done());
             });
         }},
        {"import_template",
         [&] {
             inImport([&](CImportDlg* d) {
                 const ModalWait chooser = look("lock_dialog_import_template.png");
                 QTest::mouseClick(d->TemplateLink(), Qt::LeftButton);
                 EXPECT_TRUE(chooser.Done());
             });
         }},
        {"restore_choose",
         [&] {
             auto* page = qobject_cast<CDataBackupDlg*>(OpenTask(w, CSetCenterDlg::TaskBackup));
             ASSERT_TRUE(page);
             QTest::mouseClick(page->FileRadio(), Qt::LeftButton);
             ASSERT_EQ(page->Mode(), 1);
             const ModalWait chooser = look("lock_dialog_restore_choose.png");
             QTest::mouseClick(page->ChooseButton(), Qt::LeftButton);
             TQB_TRY_VERIFY(chooser.Done());
         }},
        {"backup_folder",
         [&] {
             QWidget* page = OpenTask(w, CSetCenterDlg::TaskBackup);
             ASSERT_TRUE(page);
             const ModalWait chooser = look("lock_dialog_backup_folder.png");
             QTest::mouseClick(ButtonOf(page, QStringLiteral("[更改备份目录]")), Qt::LeftButton);
             TQB_TRY_VERIFY(chooser.Done());
         }},
        {"export",
         [&] {
             CSaleBill().addCustomer(w.BusinessDatabase(), QStringLiteral("李四超市"), 1, {}, {},
                                     {}, {}, {}, {}, {}, {}, {}, {}, {}, {});
             auto* customers =
                 qobject_cast<CInfoPageBase*>(OpenTask(w, CSetCenterDlg::TaskCustomers));
             ASSERT_TRUE(customers);
             TQB_TRY_VERIFY(customers->RowCount() > 0 && !customers->IsFilling());
             QTest::mouseClick(ButtonOf(customers, QStringLiteral("全选")), Qt::LeftButton);
             const ModalWait chooser = look("lock_dialog_export.png");
             QTest::mouseClick(ButtonOf(customers, QStringLiteral("导出选中项")), Qt::LeftButton);
             TQB_TRY_VERIFY(chooser.Done());
         }},
    };
    int saved = 1;
    for (const auto& dialog : dialogs) {
        SCOPED_TRACE(dialog.name);
        dialog.open();
        ASSERT_FALSE(w.HasShutDown());
        EXPECT_TRUE(HoldsLockOn(getpid(), data));
        // A backup tool reads the book: it is not the book's last user, and leaves the log.
        ASSERT_TRUE(AnotherProgramRuns(data, "select count(*) from Income;"));
        EXPECT_TRUE(QFileInfo::exists(data + "-wal"));
        EXPECT_TRUE(QFileInfo::exists(data + "-shm"));
        SaveIncome(w, QString::number(20 + saved));
        ++saved;
        EXPECT_FALSE(w.HasShutDown());
        EXPECT_TRUE(tips.said.isEmpty()) << tips.said.join('\n').toStdString();
    }
    EXPECT_EQ(w.BusinessDatabase().execScalar("select count(*) from Income;"), saved);
    w.ExitProgram();
    TQB_TRY_VERIFY(w.HasShutDown());
    // Every save is in the book the close left.
    CppSQLite3DB book;
    book.openReadOnly(data);
    EXPECT_EQ(book.execScalarStr("pragma integrity_check;"), QString("ok"));
    EXPECT_EQ(book.execScalar("select count(*) from Income;"), saved);
}
