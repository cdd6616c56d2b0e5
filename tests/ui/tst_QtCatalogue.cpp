// What Qt itself draws for the program, the export's save dialog and an edit box's context menu,
// is in Chinese, whatever the desktop's locale.
#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "CQtCatalogue.h"
#include "CSheetExport.h"
#include "CDateEditDlg.h"
#include "PopupTestKit.h"
#include "TestFolder.h"
#include "UiWait.h"

namespace {

// A caption as the user reads it: no mnemonic ("保存(&S)" reads "保存"), no shortcut.
QString shown(QString text) {
    text.remove(QRegularExpression(QStringLiteral("\\(&.\\)|&|\\t.*$")));
    return text.trimmed();
}

template <class T>
QStringList textsOf(QWidget* w) {
    QStringList texts;
    for (T* child : w->findChildren<T*>())
        if (child->isVisible()) texts << shown(child->text());
    return texts;
}

class QtCatalogue : public ::testing::Test {
protected:
    void SetUp() override {
        // The desktop's own language is of no account.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        ASSERT_TRUE(CQtCatalogue::Install())
            << "no " << CQtCatalogue::FileName().toStdString() << " in "
            << CQtCatalogue::Folders().join(u',').toStdString()
            << " (scripts/setup.sh installs qt6-translations-l10n)";
    }
};

TEST_F(QtCatalogue, TheExportsSaveDialogSpeaksChinese) {
    QStringList buttons, labels;
    const ModalWait answered = WhenModal<QFileDialog>([&](QFileDialog* d) {
        buttons = textsOf<QAbstractButton>(d);
        labels = textsOf<QLabel>(d);
        d->grab().save(ScreenshotPath("qt_catalogue_save_dialog.png"));
        d->reject();
    });
    ExportArrayToExcel(QStringLiteral("商品资料"), QStringLiteral("品名"),
                       {{QStringLiteral("可乐")}});
    TQB_TRY_VERIFY(answered.Done());
    EXPECT_TRUE(buttons.contains(QStringLiteral("保存"))) << buttons.join(u'|').toStdString();
    EXPECT_TRUE(buttons.contains(QStringLiteral("取消"))) << buttons.join(u'|').toStdString();
    for (const char* english : {"Save", "Cancel"})
        EXPECT_FALSE(buttons.contains(QLatin1String(english))) << english;
    for (const char* english : {"Look in:", "File name:", "Files of type:"})
        EXPECT_FALSE(labels.contains(QLatin1String(english))) << english;
}

TEST_F(QtCatalogue, AnEditBoxsContextMenuSpeaksChinese) {
    // The date box's fields are plain edits: Qt draws their menu (the skinned edits have a
    // Chinese menu of their own).
    QWidget window;
    window.resize(200, 60);
    auto* box = new CDateEditDlg(2, &window);
    box->setGeometry(10, 10, 130, 24);
    QLineEdit* edit = box->YearField();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QStringList items;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible()) return;
        poll.stop();
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) items << shown(a->text());
        menu->grab().save(ScreenshotPath("qt_catalogue_edit_menu.png"));
        menu->close();
    });
    poll.start(5);
    // The menu the right mouse button asks for.
    const QPoint at(5, 5);
    QContextMenuEvent ask(QContextMenuEvent::Mouse, at, edit->mapToGlobal(at));
    QApplication::sendEvent(edit, &ask);
    TQB_TRY_VERIFY(!poll.isActive());
    for (const char* chinese : {"复制", "粘贴", "剪切", "全选"})
        EXPECT_TRUE(items.contains(QString::fromUtf8(chinese))) << items.join(u'|').toStdString();
}

}  // namespace
