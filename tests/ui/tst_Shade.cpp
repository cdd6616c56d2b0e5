// The shade over the main window and the information popup, with a main window standing in for
// the shell's through the host interface.
#define QTEST_QPA_MOUSE_HANDLING
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QAbstractTextDocumentLayout>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <vector>

#include "CInfoPopupDlg.h"
#include "CShadeDlg.h"
#include "CSkinBtn.h"
#include "CSkinDraw.h"
#include "CSkinTextEdit.h"
#include "IMainWindowHost.h"
#include "PopupTestKit.h"
#include "SkinTestTree.h"

namespace {

// Counts the events of some types that reach a widget.
class EventCounter : public QObject {
public:
    // Returns false, so every event still reaches the watched object; only its type is counted.
    explicit EventCounter(QSet<QEvent::Type> types) : m_types(std::move(types)) {}
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (m_types.contains(e->type())) ++count;
        return false;
    }

private:
    QSet<QEvent::Type> m_types;
};

// The main window as the shell will provide it: shared fonts of its own, the shade made on
// first use, and the list of open popups.
class TestHost : public IMainWindowHost {
public:
    // A white window, so the shade's blend can be measured, with a button placed at (40,40) as a
    // click target.
    TestHost() {
        window.resize(480, 320);
        window.setAutoFillBackground(true);
        QPalette pal = window.palette();
        pal.setColor(QPalette::Window, Qt::white);
        window.setPalette(pal);
        button = new QPushButton(QStringLiteral("记一笔"), &window);
        button->setGeometry(40, 40, 100, 30);
    }
    QFont SharedFontOf(SharedFont which) const override {
        QFont f = DefaultFont(which);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);  // tells the host's fonts apart
        return f;
    }
    QWidget* HostWindow() const override { return const_cast<QWidget*>(&window); }
    void ShowShade(bool show) override {
        // Created on the first call even when hiding, and parented to the window, so later calls
        // reuse one shade.
        if (!shade) shade = new CShadeDlg(&window);
        if (show)
            shade->Cover();
        else
            shade->hide();
    }
    void AddPopup(QWidget* popup) override { popups.push_back(popup); }
    // Removing a popup that was never added does nothing.
    void RemovePopup(QWidget* popup) override {
        auto it = std::find(popups.begin(), popups.end(), popup);
        if (it != popups.end()) popups.erase(it);
    }
    void ArrangePopups() override {}

    QWidget window;
    QPushButton* button;
    CShadeDlg* shade = nullptr;
    std::vector<QWidget*> popups;
};

class ShadeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        QuietMaskWarnings();
        ASSERT_TRUE(LinkGeneratedSkin());
    }
    // Registered per test; TearDown clears it so that HostFont falls back to its own fonts.
    void SetUp() override { SetMainWindowHost(&host); }
    void TearDown() override { SetMainWindowHost(nullptr); }
    void ShowMain() {
        host.window.move(100, 100);
        host.window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.window));
    }
    TestHost host;
};

}  // namespace

TEST_F(ShadeTest, ShadeIsMadeOnceAndCoversTheWholeMainWindow) {
    // A first call that hides still makes the shade, hidden.
    host.ShowShade(false);
    ASSERT_TRUE(host.shade);
    EXPECT_FALSE(host.shade->isVisible());
    CShadeDlg* first = host.shade;
    ShowMain();
    host.ShowShade(true);
    host.ShowShade(true);
    EXPECT_EQ(host.shade, first);
    EXPECT_EQ(host.window.findChildren<CShadeDlg*>().size(), 1);
    EXPECT_TRUE(host.shade->isVisible());
    EXPECT_EQ(host.shade->geometry(), host.window.rect());
    host.window.resize(600, 400);
    // The shade follows the window's resize to 600×400.
    EXPECT_EQ(host.shade->geometry(), QRect(0, 0, 600, 400));

    // Dark grey at 180 of 255 over the white window, with no compositor.
    const QImage image = host.window.grab().toImage();
    const QColor seen = image.pixelColor(300, 300);
    // White 255 blended with 0x6C (108) at 180/255 gives (255·75 + 108·180)/255 = 38565/255 ≈ 151;
    // the tolerance of 2 covers rounding.
    const int expected = (255 * (255 - 180) + 0x6C * 180) / 255;
    EXPECT_NEAR(seen.red(), expected, 2);
    EXPECT_NEAR(seen.green(), expected, 2);
    EXPECT_NEAR(seen.blue(), expected, 2);
    host.ShowShade(false);
    EXPECT_FALSE(host.shade->isVisible());
}

TEST_F(ShadeTest, NothingUnderTheShadeCanBeClickedAndItIgnoresEscAndEnter) {
    ShowMain();
    host.ShowShade(true);
    QSignalSpy clicked(host.button, &QPushButton::clicked);
    EventCounter mouse({QEvent::MouseButtonPress, QEvent::MouseButtonRelease});
    EventCounter keys({QEvent::KeyPress});
    // Both filters sit on the window, so zero counts show that no press or key reached it past the
    // shade.
    host.window.installEventFilter(&mouse);
    host.window.installEventFilter(&keys);
    QTest::mouseClick(&host.window, Qt::LeftButton, {}, host.button->geometry().center());
    QTest::mouseClick(&host.window, Qt::LeftButton, {}, QPoint(300, 200));
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(mouse.count, 0);
    // Escape, Return and Enter sent to the shade leave it showing.
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(host.shade, key);
        EXPECT_TRUE(host.shade->isVisible());
    }
    EXPECT_EQ(keys.count, 0);

    host.ShowShade(false);
    // Once the shade is hidden, the same click reaches the button.
    QTest::mouseClick(&host.window, Qt::LeftButton, {}, host.button->geometry().center());
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(ShadeTest, ShadeWithoutParentIsATranslucentWindow) {
    CShadeDlg shade;
    EXPECT_TRUE(shade.isWindow());
    // With no parent the shade is its own window at opacity 180/255 ≈ 0.706.
    EXPECT_NEAR(shade.windowOpacity(), 180 / 255.0, 0.01);
    shade.Cover(QRect(50, 60, 300, 200));
    EXPECT_EQ(shade.geometry(), QRect(50, 60, 300, 200));
    EXPECT_TRUE(shade.isVisible());
    QWidget child;
    // Layered attributes are refused for a child widget that is not a window.
    EXPECT_FALSE(SetLayeredAttributes(new QWidget(&child), QColor(), 100, LWA_ALPHA));
}

TEST_F(ShadeTest, HostFontsComeFromTheRegisteredMainWindow) {
    // A spacing of 0.5 shows the font came from the registered host; after unregistering, the
    // fallbacks are checked by pixel size and weight.
    EXPECT_EQ(HostFont(IMainWindowHost::FontSong13).letterSpacing(), 0.5);
    EXPECT_EQ(MainWindowHost(), &host);
    SetMainWindowHost(nullptr);
    const QFont fallback = HostFont(IMainWindowHost::FontSong14);
    EXPECT_EQ(fallback.pixelSize(), 14);
    EXPECT_EQ(HostFont(IMainWindowHost::FontSong13Bold).weight(), QFont::Bold);
    EXPECT_EQ(HostFont(IMainWindowHost::FontSong12).pixelSize(), 12);
}

TEST_F(ShadeTest, InformationPopupShowsItsTextBesideTheControlAndCloses) {
    ShowMain();
    CInfoPopupDlg popup(&host.window);
    const QString text = QStringLiteral(
        "系统自动备份是指您每次运行软件时，系统会为您自动备份数据；一天一份，并且只保留最近10份备份"
        "文件。");
    // With these corners, (300,250) and (560,350), the popup is 260×100, as the geometry check
    // confirms.
    popup.SetContent(300, 250, 560, 350, QStringLiteral("系统自动备份"), text);
    popup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    EXPECT_EQ(popup.geometry(), QRect(300, 250, 260, 100));
    CSkinTextEdit* edit = popup.TextEdit();
    EXPECT_EQ(edit->toPlainText(), text);
    // The text edit is inset to (3,25)–(256,94), and the 16×16 close button sits 18 pixels in from
    // the right edge.
    EXPECT_EQ(edit->geometry(), QRect(QPoint(3, 25), QPoint(260 - 4, 100 - 6)));
    EXPECT_EQ(popup.CloseButton()->geometry(), QRect(260 - 18, 3, 16, 16));
    EXPECT_EQ(edit->font().letterSpacing(), 0.5);
    EXPECT_TRUE(edit->isReadOnly());
    // The text wraps inside the edit: its one paragraph takes several lines.
    EXPECT_GT(
        edit->document()->documentLayout()->blockBoundingRect(edit->document()->begin()).height(),
        2 * QFontMetrics(edit->font()).height());
    // The mask cuts away the corner point but keeps the centre.
    EXPECT_FALSE(popup.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(popup.mask().contains(QPoint(130, 50)));

    QTest::mouseClick(popup.CloseButton(), Qt::LeftButton);
    EXPECT_FALSE(popup.isVisible());
    // The close button rejects the dialog.
    EXPECT_EQ(popup.result(), int(QDialog::Rejected));
}

TEST_F(ShadeTest, InformationPopupWithoutTitleKeepsItsGreyBand) {
    CInfoPopupDlg popup;
    popup.SetContent(100, 100, 300, 180, QString(), QStringLiteral("说明"));
    popup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    const QImage image = popup.grab().toImage();
    // Without a title, the two sampled pixels of the top band keep their fixed colours.
    EXPECT_EQ(image.pixelColor(40, 12), QColor(0xE4, 0xE4, 0xE4));
    EXPECT_EQ(image.pixelColor(120, 22), QColor(0x64, 0x64, 0x64));
}

TEST_F(ShadeTest, Screenshots) {
    ShowMain();
    auto* label = new QLabel(QStringLiteral("本月收入 12,345.00 元"), &host.window);
    label->setGeometry(40, 100, 300, 30);
    label->show();
    CInfoPopupDlg popup(&host.window);
    popup.SetContent(200, 200, 470, 300, QStringLiteral("系统自动备份"),
                     QStringLiteral("系统自动备份是指您每次运行软件时，系统会为您自动备份数据；"
                                    "一天一份，并且只保留最近10份备份文件。"));
    popup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    // The popup is saved with its mask shape, then the shade is laid over the window holding the
    // label and popup.
    EXPECT_TRUE(SaveShapedShot(&popup, QStringLiteral("info_popup.png")));
    host.ShowShade(true);
    EXPECT_TRUE(host.window.grab().save(ScreenshotPath(QStringLiteral("shade_over_main.png"))));
}
