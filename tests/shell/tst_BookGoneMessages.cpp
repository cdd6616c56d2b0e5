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
// steps. A reader that takes its time answers once what was due when the box came up has run,
// and only while the box is the one in front.
class BoxReader {
public:
    explicit BoxReader(bool takesItsTime = false) {
        QObject::connect(&m_timer, &QTimer::timeout, [this, takesItsTime] {
            QWidget* front = QApplication::activeModalWidget();
            if (m_ready && m_last && front == m_last) {
                m_ready = false;
                auto* ok = m_last->findChild<QWidget*>(QStringLiteral("btnOK"));
                QTest::mouseClick(
                    ok && ok->isVisible() ? ok : m_last->findChild<QWidget*>("btnCancel"),
                    Qt::LeftButton);
                return;
            }
            auto* box = qobject_cast<CSkinMsgDlg*>(front);
            if (!box || !box->isVisible() || box == m_last) return;
            m_last = box;
            said << box->Text();
            if (!takesItsTime) {
                m_ready = true;
                return;
            }
            // Behind what is queued now, and what that queues in turn.
            QTimer::singleShot(
                0, box, [this, box] { QTimer::singleShot(0, box, [this] { m_ready = true; }); });
        });
        m_timer.start(5);
    }
    QStringList said;

private:
    QTimer m_timer;
    QPointer<QWidget> m_last;
    bool m_ready = false;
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

// The owner was told that data.info was replaced, and nothing more.
void ExpectOnlyTheReplacedMessage(const QStringList& said) {
    ASSERT_FALSE(said.isEmpty());
    EXPECT_EQ(said.size(), 1) << said.join("\n----\n").toStdString();
    EXPECT_TRUE(said.first().contains(QStringLiteral("被换成了另一个文件")))
        << said.first().toStdString();
}

}  // namespace

// A run of the program on a new book, and another book made by the program in a folder of its
// own, to be copied over data.info.
class BookGoneMessages : public ::testing::Test {
protected:
    void SetUp() override {
        QuietMaskWarnings();
        ASSERT_TRUE(LinkSkinImages());
        RemoveTestBook();
        CAppDatabase other(otherFolder.path());
        ASSERT_TRUE(other.OpenDatabase() && other.CreateTable());
    }
    TestFolder otherFolder;
    const QString data = TestProgramFolder() + "data.info";
};

TEST_F(BookGoneMessages, AWriteRefusedAfterTheBookWasReplacedShowsNoSecondBox) {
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
    ExpectOnlyTheReplacedMessage(boxes.said);
}

// A first-use tip whose turn comes while the message that the book was replaced is up (the
// settings centre shown as the book is found replaced) does not come up over that message.
TEST_F(BookGoneMessages, ATipDueWhileTheBookReplacedMessageIsUpDoesNotCoverIt) {
    int tipsOverABox = 0;
    // Every tip, read and closed; those up while a message box is open are counted.
    QTimer tipReader;
    QObject::connect(&tipReader, &QTimer::timeout, [&] {
        auto* tip = qobject_cast<CMsgLeadDlg*>(QApplication::activeModalWidget());
        if (!tip || !tip->isVisible()) return;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<CSkinMsgDlg*>(w) && w->isVisible()) ++tipsOverABox;
        QTest::mouseClick(tip->findChildren<CSkinBtn*>().last(), Qt::LeftButton);
    });
    BoxReader boxes(true);
    RunProgram([&](CZelMainDlg& w) {
        PassWelcome(w);
        tipReader.start(5);
        ASSERT_TRUE(QFile::rename(data, TestProgramFolder() + "aside-2.info"));
        ASSERT_TRUE(QFile::copy(otherFolder.file("data.info"), data));
        // Found replaced as the settings centre is asked for: the centre comes up, and its tip
        // is due, while the message is up.
        const QPoint settings = CMainTabCtrl::ClickRect(w.TabCtrl()->rect(), 3).center();
        QTest::mouseMove(w.TabCtrl(), settings);
        EXPECT_FALSE(w.CheckBookInPlace());
        QTest::mouseClick(w.TabCtrl(), Qt::LeftButton, {}, settings);
        TQB_TRY_VERIFY(w.HasShutDown());
    });
    EXPECT_EQ(tipsOverABox, 0);
    ExpectOnlyTheReplacedMessage(boxes.said);
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    CZelMainApp app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RunTestsForCTest();
}
