// Once the program has found that data.info is no longer its book, every write is refused and
// the owner is told so in one message. The writes refused on the way (a first-use tip that
// marks itself read, a save) show nothing more: no box for the failure over that message,
// neither the page's own nor the one the program shows for an error no page caught. The
// program runs as TQBMain runs it (its application object, login and event loop).

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <functional>

#include "CAppDatabase.h"
#include "CMsgLeadDlg.h"
#include "CPageFactory.h"
#include "CSetCenterDlg.h"
#include "CSkinBtn.h"
#include "CSkinMsgDlg.h"
#include "CUserLoginDlg.h"
#include "CZelMainApp.h"
#include "CZelMainDlg.h"
#include "MainWindowKit.h"
#include "PopupTestKit.h"
#include "TestFolder.h"
#include "UiWait.h"

namespace {

CZelMainDlg* MainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dlg = qobject_cast<CZelMainDlg*>(w)) return dlg;
    return nullptr;
}

// Every message box, read and answered with its button; the first-use tips are left to the
// steps.
class BoxReader {
public:
    BoxReader() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<CSkinMsgDlg*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box == m_last) return;
            m_last = box;
            said << box->Text();
            auto* ok = box->findChild<QWidget*>(QStringLiteral("btnOK"));
            QTest::mouseClick(ok && ok->isVisible() ? ok : box->findChild<QWidget*>("btnCancel"),
                              Qt::LeftButton);
        });
        m_timer.start(5);
    }
    QStringList said;

private:
    QTimer m_timer;
    QPointer<QWidget> m_last;
};

// One run of the program, logged in with a click, with steps on its main window; the run's
// exit code once the program has ended.
int RunProgram(const std::function<void(CZelMainDlg&)>& steps) {
    auto* app = qobject_cast<CZelMainApp*>(QCoreApplication::instance());
    EXPECT_NE(app, nullptr);
    if (!app) return -1;
    CPageFactory pages;
    const ModalWait login = WhenModal<CUserLoginDlg>(
        [](CUserLoginDlg* d) { QTest::mouseClick(d->LoginButton(), Qt::LeftButton); });
    bool started = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        CZelMainDlg* w = MainWindow();
        if (started || !w || !w->isVisible() || QApplication::activeModalWidget()) return;
        started = true;
        poll.stop();
        steps(*w);
        if (!w->HasShutDown()) {
            ADD_FAILURE() << "the program was still running";
            for (int i = 0; i < 8 && QApplication::activeModalWidget(); ++i)
                QApplication::activeModalWidget()->close();
            w->ExitProgram();
        }
    });
    poll.start(10);
    const int code = app->InitInstance(&pages);
    EXPECT_TRUE(started);
    return code;
}

}  // namespace

TEST(BookGoneMessages, AWriteRefusedAfterTheBookWasReplacedShowsNoSecondBox) {
    QuietMaskWarnings();
    ASSERT_TRUE(LinkSkinImages());
    RemoveTestBook();
    TestFolder otherFolder;
    {
        CAppDatabase other(otherFolder.path());
        ASSERT_TRUE(other.OpenDatabase() && other.CreateTable());
    }
    const QString data = TestProgramFolder() + "data.info";
    BoxReader boxes;
    RunProgram([&](CZelMainDlg& w) {
        PassWelcome(w);
        // The settings centre's first-use tip: while it is up, the book is replaced; read and
        // closed, the tip marks itself read in the book, a write that is refused.
        bool failed = false;
        const ModalWait tip = WhenModal<CMsgLeadDlg>(
            [&](CMsgLeadDlg* d) {
                ASSERT_TRUE(QFile::rename(data, TestProgramFolder() + "aside.info"));
                ASSERT_TRUE(QFile::copy(otherFolder.file("data.info"), data));
                QTest::mouseClick(d->findChildren<CSkinBtn*>().last(), Qt::LeftButton);
            },
            &failed);
        ClickTab(w.TabCtrl(), 3);
        TQB_TRY_VERIFY(tip.Done());
        EXPECT_FALSE(failed);
        TQB_TRY_VERIFY(w.HasShutDown());
    });
    ASSERT_FALSE(boxes.said.isEmpty());
    EXPECT_EQ(boxes.said.size(), 1) << boxes.said.join("\n----\n").toStdString();
    EXPECT_TRUE(boxes.said.first().contains(QStringLiteral("被换成了另一个文件")))
        << boxes.said.first().toStdString();
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    CZelMainApp app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RunTestsForCTest();
}
