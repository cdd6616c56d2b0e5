// Every text of the journey fits its box: the main window's tabs and their pages, the settings
// centre's pages and every dialog, popup and picker a user meets, each opened as the user opens
// it, walked for labels and buttons whose text is wider (or, wrapped, taller) than the box it
// is drawn in, or cut by the window around it, and for check and radio boxes too low for the
// lower strokes of their captions. A text elided with "…" passes where its whole
// text is the tooltip. Screenshots of each step go to the build tree.
//
// It runs under two font sets (the CTest entries set TQB_TEXTFIT_FONTS): "program", the fonts
// the program chooses at its start; and "wide", the same at 150% scaling with the Latin
// letters of the 宋体 texts taken from DejaVu Sans (wider than WenQuanYi's), as fontconfig
// mixed them on desktops before the program chose its fonts.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <functional>

#include <QMap>
#include <QSet>
#include <QtMath>

#include "CAddProductDlg.h"
#include "CBaseDataPickerDlg.h"
#include "CAboutDlg.h"
#include "CCloseAskDlg.h"
#include "CCreateUserDlg.h"
#include "CDateEditDlg.h"
#include "CDateRangeDlg.h"
#include "CGrapChexBox.h"
#include "CImageTextBtn.h"
#include "CImportDlg.h"
#include "CMainTabCtrl.h"
#include "CModifyUserDlg.h"
#include "CMsgLeadDlg.h"
#include "CNotifyPopupDlg.h"
#include "CPageFactory.h"
#include "CRecordListDlg.h"
#include "CSpreadGrid.h"
#include "CEntryEditDlg.h"
#include "ProductTitle.h"
#include "CReportDlg.h"
#include "CSetCenterDlg.h"
#include "CSkinBtn.h"
#include "CSkinCanvas.h"
#include "CSkinDlg.h"
#include "CSysBLL.h"
#include "CSkinMessageBox.h"
#include "CSkinStatic.h"
#include "CUiFonts.h"
#include "CUpgradeDlg.h"
#include "CUserLoginDlg.h"
#include "CZelMainDlg.h"
#include "MainWindowKit.h"
#include "PopupTestKit.h"
#include "TestFolder.h"
#include "UiWait.h"

namespace {

QString FontSet() {
    const QString set = qEnvironmentVariable("TQB_TEXTFIT_FONTS");
    return set.isEmpty() ? QStringLiteral("program") : set;
}

// A text that does not show whole.
struct Cut {
    QString step;
    QString widget;
    QString text;
    QString why;
};

// How a widget draws its text.
struct Drawn {
    QString text;
    QFont font;
    QRect box;  // widget coordinates
    bool wraps = false;
    int extra = 0;  // room the widget keeps beside the text (indicators, frames)
};

bool DrawnText(QWidget* w, Drawn* d) {
    if (auto* s = qobject_cast<CSkinStatic*>(w)) {
        if (s->GetDrawMode() != CSkinStatic::ModeLabel) return false;
        *d = {s->text(), s->TextFont(), s->TextRect(), s->WrapsText(), 0};
    } else if (auto* b = qobject_cast<CSkinBtn*>(w)) {
        *d = {b->text(), b->TextFont(), b->TextRect(), false, 0};
    } else if (auto* b = qobject_cast<CImageTextBtn*>(w)) {
        *d = {b->text(), b->TextFont(), b->rect(), false, 0};
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        if (l->textFormat() == Qt::RichText ||
            (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text())))
            return false;
        const int inset = l->margin() + qMax(0, l->indent());
        *d = {l->text(), l->font(), l->contentsRect().adjusted(inset, 0, -inset, 0), l->wordWrap(),
              0};
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        // Qt's own buttons: the style's frame or indicator beside the text.
        const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
        *d = {
            b->text(), b->font(), b->contentsRect(), false,
            icon + qMax(0, b->sizeHint().width() -
                               b->fontMetrics().horizontalAdvance(QString(b->text()).remove(u'&')) -
                               icon)};
    } else {
        return false;
    }
    d->text.remove(u'&');
    return !d->text.trimmed().isEmpty();
}

// The part of a widget's rectangle that its ancestors up to the window leave visible.
QRect VisibleRect(QWidget* w, const QRect& box) {
    QRect r = box;
    QWidget* child = w;
    for (QWidget* p = w->parentWidget(); p && !child->isWindow();
         child = p, p = p->parentWidget()) {
        r.translate(child->pos());
        r &= p->rect();
    }
    return r.translated(-w->mapTo(w->window(), QPoint(0, 0)));
}

QString Describe(QWidget* w) {
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty()) name += QLatin1Char('#') + w->objectName();
    return name;
}

// The lowest row (in pixels at the ratio) that a check or radio box's caption inks when it has
// all the room it wants below: a box of the same kind, text and width, three times as high.
// Only the caption's column counts, not the picture's. -1 without ink.
int LowestCaptionInk(CGrapChexBox* box, qreal ratio) {
    CGrapChexBox whole(box->IsRadio() ? 1 : 0);
    whole.setText(box->text());
    whole.resize(box->width(), 3 * qMax(box->height(), 13));
    QImage image(whole.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    whole.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const int from = qCeil(whole.TextRect().left() * ratio);
    int lowest = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = from; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0) lowest = y;
    return lowest;
}

// The texts of a window that do not show whole.
QList<Cut> CutTexts(QWidget* window, const QString& step) {
    QList<Cut> cuts;
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        if (!w->isVisible() || w->window() != window) continue;
        // Cells of lists and grids scroll and have their own tooltips.
        bool inView = false;
        for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
            if (qobject_cast<QAbstractItemView*>(p)) inView = true;
        if (inView) continue;
        Drawn d;
        if (!DrawnText(w, &d)) continue;
        const QRect room = VisibleRect(w, d.box);
        if (room.isEmpty()) continue;
        const QFontMetrics fm(d.font);
        QString why;
        if (d.wraps) {
            const QRect need = fm.boundingRect(QRect(0, 0, d.box.width(), 100000),
                                               Qt::TextWordWrap | Qt::AlignLeft, d.text);
            if (need.height() > room.height() || room.width() < d.box.width())
                why = QStringLiteral("wrapped %1 px high in %2 x %3")
                          .arg(need.height())
                          .arg(room.width())
                          .arg(room.height());
        } else {
            int width = 0;
            for (const QString& line : d.text.split(u'\n'))
                width = qMax(width, fm.horizontalAdvance(line.trimmed()));
            const int lines = int(d.text.count(u'\n')) + 1;
            const bool elidedWithTip =
                w->toolTip() == d.text || (qobject_cast<CSkinBtn*>(w) &&
                                           static_cast<CSkinBtn*>(w)->GetToolTipText() == d.text);
            if (width + d.extra > room.width() && !elidedWithTip)
                why = QStringLiteral("%1 px wide in %2").arg(width + d.extra).arg(room.width());
            else if (lines == 1 && fm.ascent() > room.height())
                why = QStringLiteral("%1 px high in %2").arg(fm.ascent()).arg(room.height());
        }
        // A box's caption hangs below its line: the strokes its height leaves out, at 100 %
        // and at 150 % (where a row the box covers only in part counts as cut).
        if (auto* box = qobject_cast<CGrapChexBox*>(w))
            for (const qreal ratio : {1.0, 1.5})
                if (const int ink = why.isEmpty() ? LowestCaptionInk(box, ratio) : -1;
                    ink >= qFloor(box->height() * ratio))
                    why = QStringLiteral("caption inks %1 px deep in %2 at %3")
                              .arg(ink + 1)
                              .arg(box->height() * ratio)
                              .arg(ratio);
        if (!why.isEmpty()) cuts.append({step, Describe(w), d.text, why});
    }
    return cuts;
}

// The device pixel ratio the CTest entry asks for (TQB_TEST_SCALE_FACTOR), 1 without one.
qreal ScaleAskedFor() {
    bool ok = false;
    const qreal scale = qEnvironmentVariable("TQB_TEST_SCALE_FACTOR").toDouble(&ok);
    return ok && scale > 0 ? scale : 1.0;
}

// Whether the ink in the image's box (pixels unlike the box's first one) looks scaled up by
// 1.5 from 1x: then, along the axis, every third line of ink repeats the one before it
// exactly, all of them, in one of the three phases. Text drawn at the device's resolution
// repeats a line now and then, never in every third line.
bool EveryThirdLineRepeats(const QImage& image, const QRect& box, bool rows) {
    const QRect r = box & image.rect();
    const QRgb ground = image.pixel(r.topLeft());
    const int first = rows ? r.top() : r.left(), last = rows ? r.bottom() : r.right();
    const int from = rows ? r.left() : r.top(), to = rows ? r.right() : r.bottom();
    auto at = [&](int line, int i) { return rows ? image.pixel(i, line) : image.pixel(line, i); };
    int ink[3] = {0, 0, 0}, repeated[3] = {0, 0, 0};
    for (int line = first + 1; line <= last; ++line) {
        bool any = false, same = true;
        for (int i = from; i <= to; ++i) {
            any = any || at(line, i) != ground;
            same = same && at(line, i) == at(line - 1, i);
        }
        if (!any) continue;
        ++ink[line % 3];
        if (same) ++repeated[line % 3];
    }
    for (int phase = 0; phase < 3; ++phase)
        if (ink[phase] >= 3 && repeated[phase] == ink[phase]) return true;
    return false;
}

class TextFit : public FreshBookTest {
protected:
    static void SetUpTestSuite() {
        if (FontSet() == QLatin1String("wide"))
            for (const char* face : {"宋体", "宋体_GB2312"})
                CUiFonts::MapFamily(
                    QString::fromUtf8(face),
                    {QStringLiteral("DejaVu Sans"), QStringLiteral("WenQuanYi Micro Hei")});
        CUiFonts::Install();
    }

    void SetUp() override {
        FreshBookTest::SetUp();
        // Every skin picture that reaches the screen, with the ratio of the window it is
        // drawn onto.
        CSkinCanvas::SetObserver([this](const QWidget* owner, const QImage& picture) {
            const QString name = QString::fromLatin1(owner->metaObject()->className());
            m_shownRatio[name] = picture.devicePixelRatio();
            if (picture.devicePixelRatio() != owner->devicePixelRatioF())
                m_wrongRatio.insert(QStringLiteral("%1 at %2 on %3")
                                        .arg(name)
                                        .arg(picture.devicePixelRatio())
                                        .arg(owner->devicePixelRatioF()));
        });
    }

    void TearDown() override {
        CSkinCanvas::SetObserver(nullptr);
        for (const Cut& c : m_cuts)
            ADD_FAILURE() << FontSet().toStdString() << " / " << c.step.toStdString() << ": "
                          << c.widget.toStdString() << " \"" << c.text.toStdString() << "\" "
                          << c.why.toStdString();
    }

    // Checks every window on the screen and saves the step's screenshot.
    void Look(const QString& step, QWidget* shotOf = nullptr) {
        QApplication::processEvents();
        // Drawn once, so that texts cut short have their tooltips.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !w->inherits("QMenu") && w->width() > 1) (void)w->grab();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !w->inherits("QMenu") && w->width() > 1)
                for (const Cut& c : CutTexts(w, step))
                    // A window that stays open through later steps is told of once.
                    if (std::none_of(m_cuts.cbegin(), m_cuts.cend(), [&](const Cut& seen) {
                            return seen.widget == c.widget && seen.text == c.text;
                        }))
                        m_cuts << c;
        QWidget* target = shotOf ? shotOf : QApplication::activeModalWidget();
        if (!target) target = m_main;
        if (!target) return;
        EXPECT_TRUE(
            SaveShapedShot(target, QStringLiteral("textfit_%1_%2.png").arg(FontSet(), step)));
    }

    // Opens a modal dialog with open(), looks at it once it is up, then lets close() end it
    // (by default its window's close, as the close box does).
    template <class T>
    void VisitModal(const QString& step, const std::function<void()>& open,
                    const std::function<void(T*)>& close = nullptr) {
        bool failed = false;
        auto wait = WhenModal<T>(
            [&](T* d) {
                Look(step, d);
                if (close)
                    close(d);
                else
                    d->close();
            },
            &failed);
        open();
        EXPECT_TRUE(wait.Done()) << step.toStdString();
        EXPECT_FALSE(failed) << step.toStdString();
    }

    // At 150 % the caption of a skinned dialog shows drawn at the screen's resolution, not
    // scaled up.
    void ExpectSharpCaption(CSkinDlg* d) {
        if (d->devicePixelRatioF() != 1.5) return;
        const QImage shot = d->grab().toImage();
        const qreal ratio = shot.devicePixelRatio();
        const QRect box = CSkinDlg::CaptionRect(d->width());
        const QRect device(QPoint(qCeil(box.left() * ratio), qCeil(box.top() * ratio)),
                           QPoint(int(box.right() * ratio), int(box.bottom() * ratio)));
        // Some ink at all: the caption is there.
        const QRgb ground = shot.pixel(device.topLeft());
        int ink = 0;
        for (int y = device.top(); y <= device.bottom(); ++y)
            for (int x = device.left(); x <= device.right(); ++x) ink += shot.pixel(x, y) != ground;
        EXPECT_GE(ink, 20) << "no caption in " << Describe(d).toStdString();
        EXPECT_FALSE(EveryThirdLineRepeats(shot, device, true) &&
                     EveryThirdLineRepeats(shot, device, false))
            << Describe(d).toStdString() << ": the caption is drawn at 1x and scaled up";
    }

    QList<Cut> m_cuts;
    QWidget* m_main = nullptr;
    QMap<QString, qreal> m_shownRatio;  // class: ratio of the last picture it showed
    QSet<QString> m_wrongRatio;
};

void AcknowledgeTip(CMsgLeadDlg* d) {
    for (auto* b : d->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->text().contains(QStringLiteral("我知道了"))) {
            QTest::mouseClick(b, Qt::LeftButton);
            return;
        }
    d->close();
}

// The Windows families the dialogs name come from the set-up's fonts, whatever else the
// machine has (a CJK font of its own, a desktop font).
TEST_F(TextFit, WindowsFamiliesAreTheSetUpsFonts) {
    const QString cjk = QStringLiteral("WenQuanYi Micro Hei");
    const QString latin = FontSet() == QLatin1String("wide") ? QStringLiteral("DejaVu Sans") : cjk;
    const struct {
        QFont font;
        QString family;
    } cases[] = {
        {QFont(QStringLiteral("宋体"), 9), latin},
        {QFont(QStringLiteral("SimSun")), cjk},
        {QFont(QStringLiteral("Tahoma")), QStringLiteral("DejaVu Sans")},
        {QFont(QStringLiteral("Arial")), QStringLiteral("DejaVu Sans")},
        {CUiFonts::Font(QStringLiteral("宋体"), 12, 700), latin},
        {QApplication::font(), latin},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QFontInfo(c.font).family(), c.family) << c.font.toString().toStdString();
    // The CJK glyphs of a Latin face are WenQuanYi's, not a fallback's.
    QTextLayout layout(QStringLiteral("商品资料导入"),
                       CUiFonts::Font(QStringLiteral("Tahoma"), 12));
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    ASSERT_FALSE(runs.isEmpty());
    for (const QGlyphRun& run : runs) EXPECT_EQ(run.rawFont().familyName(), cjk);
}

// A skinned label or button whose text is cut short with "…" shows it whole as its tooltip;
// one that shows its text whole, or has a tooltip of its own, keeps its tooltip as it was.
TEST_F(TextFit, TextsCutShortShowWholeAsTooltips) {
    const QString name = QStringLiteral("农夫山泉天然矿泉水 550ml×24瓶 整箱装");
    QWidget window;
    window.resize(400, 200);
    auto* label = new CSkinStatic(&window);
    auto* wrapped = new CSkinStatic(&window);
    wrapped->SetMultiLine(1);
    auto* button = new CSkinBtn(&window);
    auto* ownTip = new CSkinBtn(&window);
    ownTip->SetToolTipText(QStringLiteral("选择项目"));
    const struct {
        QWidget* widget;
        QSize size;
        QString tip;
    } cases[] = {
        {label, {80, 20}, name},
        {label, {380, 20}, QString()},
        {wrapped, {80, 34}, name},
        {wrapped, {120, 200}, QString()},
        {button, {60, 24}, name},
        {button, {380, 24}, QString()},
        {ownTip, {60, 24}, QStringLiteral("选择项目")},
    };
    window.show();
    for (const auto& c : cases) {
        if (auto* l = qobject_cast<CSkinStatic*>(c.widget)) l->setText(name);
        if (auto* b = qobject_cast<CSkinBtn*>(c.widget)) b->setText(name);
        c.widget->resize(c.size);
        (void)window.grab();
        EXPECT_EQ(c.widget->toolTip(), c.tip)
            << Describe(c.widget).toStdString() << " " << c.size.width() << "x" << c.size.height();
    }
}

TEST_F(TextFit, EveryWindowOfTheJourneyShowsItsTextsWhole) {
    CPageFactory pages;
    CZelMainDlg dlg(&pages);
    m_main = &dlg;
    StartMainWindow(dlg);
    if (HasFatalFailure()) return;
    // The walk runs at the scale its entry asks for.
    EXPECT_EQ(dlg.devicePixelRatioF(), ScaleAskedFor());
    Look(QStringLiteral("income_new"), &dlg);

    // A book in use: entries with a customer and a product of a long name.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const QString longName = QStringLiteral("农夫山泉天然矿泉水 550ml×24瓶 整箱装（含运费）");
    CppSQLite3DB& db = dlg.BusinessDatabase();
    db.execDML(QStringLiteral("insert into Customer(customerName,searchCode,createDate) "
                              "values('城南便利店有限公司','cnbldyxgs','%1');")
                   .arg(today));
    db.execDML(QStringLiteral("insert into Product(productName,productCode,searchCode,unit,"
                              "curStock,inPrice,outPrice,createDate) values('%1','6921168509256',"
                              "'nfsq','箱',12,30,45.5,'%2');")
                   .arg(longName, today));
    db.execDML(QStringLiteral("insert into Income(project,money,customer,incomeDate,createDate) "
                              "values('销售收入',12345678.9,'城南便利店有限公司','%1','%1');")
                   .arg(today));
    db.execDML(QStringLiteral("insert into IncomeDetail(incomeId,productName,productCode,unit,"
                              "quantity,price,money,createDate) values(last_insert_rowid(),'%1',"
                              "'6921168509256','箱',2,45.5,91,'%2');")
                   .arg(longName, today));
    db.execDML(QStringLiteral("insert into Payout(project,money,customer,payoutDate,createDate) "
                              "values('进货付款',888.88,'城南便利店有限公司','%1','%1');")
                   .arg(today));

    CMainTabCtrl* strip = dlg.TabCtrl();
    // 支出 shows the entry page's first-use tip too while nobody has acknowledged it yet.
    if (CSysBLL().GetSysSetting(db, QStringLiteral("testIncProduct")) != QLatin1String("1")) {
        auto tip = WhenModal<CMsgLeadDlg>([&](CMsgLeadDlg* d) {
            Look(QStringLiteral("payout_tip"), d);
            AcknowledgeTip(d);
        });
        ClickTab(strip, 1);
        EXPECT_SOON(tip.Done());
    } else {
        ClickTab(strip, 1);
    }
    Look(QStringLiteral("payout"), &dlg);
    ClickTab(strip, 0);
    QTest::qWait(100);
    Look(QStringLiteral("income"), &dlg);

    // The row editor of the income list: 修改 on the entry.
    CRecordListDlg* list = nullptr;
    for (auto* l : dlg.findChildren<CRecordListDlg*>())
        if (l->isVisible()) list = l;
    ASSERT_NE(list, nullptr);
    {
        QRect cell;
        ASSERT_TRUE(list->Grid()->GetCellRect(CRecordListDlg::ColEdit, 1, &cell));
        QTest::mouseClick(list->Grid()->viewport(), Qt::LeftButton, {},
                          cell.center() - list->Grid()->viewport()->geometry().topLeft());
        TQB_TRY_VERIFY(list->EditPanel() && list->EditPanel()->isVisible());
        Look(QStringLiteral("row_editor"), &dlg);
        QTest::mouseClick(list->EditPanel()->CancelButton(), Qt::LeftButton);
        TQB_TRY_VERIFY(!list->EditPanel()->isVisible());
    }

    // 报表 and its three views.
    ClickTab(strip, 2);
    TQB_TRY_VERIFY(dynamic_cast<CReportDlg*>(dlg.GetCurrentPage()) != nullptr);
    auto* report = dynamic_cast<CReportDlg*>(dlg.GetCurrentPage());
    TQB_TRY_COMPARE(report->PageState(), 2);
    Look(QStringLiteral("report_funds"), &dlg);
    for (int tab : {1, 2}) {
        QTest::mouseClick(report->TabButton(tab), Qt::LeftButton);
        // Looked at once the view has slid into place: a view halfway in cuts every text.
        EXPECT_SOON(!report->IsSliding());
        Look(QStringLiteral("report_tab%1").arg(tab), &dlg);
    }

    // 设置: the centre's tip, then each of its pages.
    {
        auto tip = WhenModal<CMsgLeadDlg>([&](CMsgLeadDlg* d) {
            Look(QStringLiteral("settings_tip"), d);
            AcknowledgeTip(d);
        });
        ClickTab(strip, 3);
        EXPECT_SOON(tip.Done());
    }
    auto* centre = qobject_cast<CSetCenterDlg*>(dlg.GetCurrentPage());
    ASSERT_NE(centre, nullptr);
    EXPECT_SOON(!centre->TipPending());
    const struct {
        int task;
        const char* name;
    } tasks[] = {
        {CSetCenterDlg::TaskAccount, "account"},     {CSetCenterDlg::TaskBackup, "backup"},
        {CSetCenterDlg::TaskClearData, "clear"},     {CSetCenterDlg::TaskOtherSet, "other"},
        {CSetCenterDlg::TaskCustomers, "customers"}, {CSetCenterDlg::TaskProducts, "products"}};
    for (const auto& t : tasks) {
        QTest::mouseClick(centre, Qt::LeftButton, {}, centre->TaskRect(t.task).center());
        QTest::qWait(100);
        Look(QStringLiteral("settings_") + QLatin1String(t.name), &dlg);
    }

    // The dialogs.
    for (int mode : {CImportDlg::ModeProducts, CImportDlg::ModeCustomers}) {
        CImportDlg import;
        import.m_nMode = mode;
        VisitModal<CImportDlg>(QStringLiteral("import_%1").arg(mode), [&] { import.DoModal(); });
    }
    {
        CAddProductDlg add(1);
        VisitModal<CAddProductDlg>(QStringLiteral("add_product"), [&] { add.DoModal(); });
    }
    {
        CUserLoginDlg login(db);
        VisitModal<CUserLoginDlg>(QStringLiteral("login"), [&] { login.DoModal(); });
    }
    {
        // With a password: its field and 记住密码.
        db.execDML(QStringLiteral("update [User] set Password='abc123', IsRemPwd=1;"));
        CUserLoginDlg login(db);
        VisitModal<CUserLoginDlg>(QStringLiteral("login_password"), [&] {
            EXPECT_TRUE(login.RememberBox()->isVisibleTo(&login));
            login.DoModal();
        });
        db.execDML(QStringLiteral("update [User] set Password='', IsRemPwd=0;"));
    }
    for (int mode : {CCreateUserDlg::ModeCreate, CCreateUserDlg::ModeRetrieve}) {
        CCreateUserDlg user(db, mode, QStringLiteral("老板"));
        VisitModal<CCreateUserDlg>(QStringLiteral("user_%1").arg(mode), [&] { user.DoModal(); });
    }
    for (int mode : {CModifyUserDlg::ModeName, CModifyUserDlg::ModePassword}) {
        CModifyUserDlg modify(mode, QStringLiteral("老板"));
        VisitModal<CModifyUserDlg>(
            QStringLiteral("modify_%1").arg(mode), [&] { modify.DoModal(); },
            [&](CModifyUserDlg* d) {
                ExpectSharpCaption(d);
                d->close();
            });
    }
    {
        CCloseAskDlg ask;
        VisitModal<CCloseAskDlg>(QStringLiteral("close_question"), [&] { ask.DoModal(); });
    }
    VisitModal<QDialog>(QStringLiteral("message_box"), [] {
        SkinMessageBox(
            QStringLiteral("导入"),
            QStringLiteral("不能打开/home/user/商品资料导入模板_20260101120000.xls，\r\n "
                           "请确认该文件是否存在？"),
            0x20, 1);
    });
    // The popups in the corner: the upgrade reminder and a list of messages.
    const struct {
        const char* name;
        QString title;
        QString message;
    } popups[] = {
        {"notify_upgrade", ProductTitle() + QStringLiteral("升级提醒"),
         ProductTitle() + QStringLiteral("最新版本:V1.0.4.0  \r\n升级不会影响您已有的数据")},
        {"notify_list", QStringLiteral("消息提醒"),
         QStringLiteral("7~您的商品“%1”库存不足，请及时进货~x").arg(longName)},
    };
    for (const auto& n : popups) {
        const QStringList messages{n.message};
        QPointer<CNotifyPopupDlg> popup =
            CNotifyPopupDlg::ShowNotifyPopup(n.title, &messages, nullptr, 0, 0);
        ASSERT_TRUE(popup);
        QTest::qWait(100);
        Look(QLatin1String(n.name), popup);
        // The stock message is longer than the popup: it ends in "…", whole in the tooltip.
        if (n.message.startsWith(u'7')) {
            EXPECT_EQ(popup->toolTip(), n.message.section(u'~', 1, 1));
        }
        popup->close();
    }

    // The date pickers: the date box with its calendar, the range and the single-date popup.
    {
        QWidget owner;
        owner.resize(600, 420);
        auto* box = new CDateEditDlg(2, &owner);
        box->setGeometry(20, 20, 130, 24);
        box->SetDate(today);
        owner.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
        QTest::mouseClick(box->CalendarButton(), Qt::LeftButton);
        TQB_TRY_VERIFY(box->Calendar() && box->Calendar()->isVisible());
        Look(QStringLiteral("date_edit"), box->Calendar());
        box->Calendar()->hide();
        for (int mode : {CDateRangeDlg::ModeRange, CDateRangeDlg::ModeSingle}) {
            auto* picker = new CDateRangeDlg;
            picker->m_nMode = mode;
            picker->Create(&owner);
            picker->InitRange(today, today);
            picker->ShowAt(box, 0, 0);
            TQB_TRY_VERIFY(picker->isVisible());
            Look(QStringLiteral("date_range_%1").arg(mode), picker);
            picker->hide();
        }
    }

    // The upgrade program's window, its check failed (no server), and its about box.
    {
        CUpgradeDlg upgrade;
        upgrade.SetVersionUrl(QStringLiteral("http://127.0.0.1:9/version.xml"));
        VisitModal<CSkinMsgDlg>(QStringLiteral("upgrade_check_failed"), [&] {
            upgrade.show();
            TQB_TRY_VERIFY_T(upgrade.GetState() != CUpgradeDlg::StateStarting, 20000);
        });
        Look(QStringLiteral("upgrade"), &upgrade);
        VisitModal<CAboutDlg>(QStringLiteral("about"), [&] { upgrade.ShowAbout(); });
        upgrade.hide();
    }

    // Every skin picture on the screen was drawn at the ratio of its window: the frames of
    // the main window and of every kind of skinned window, the pickers' calendar, the tips.
    for (const QString& wrong : m_wrongRatio) ADD_FAILURE() << wrong.toStdString();
    for (const char* owner :
         {"CZelMainDlg", "CMsgLeadDlg", "CImportDlg", "CAddProductDlg", "CUserLoginDlg",
          "CCreateUserDlg", "CModifyUserDlg", "CCloseAskDlg", "CNotifyPopupDlg", "CSkinMsgDlg",
          "CLunarCalendarCtrl", "CDateRangeDlg", "CUpgradeDlg"}) {
        const QString name = QString::fromLatin1(owner);
        EXPECT_TRUE(m_shownRatio.contains(name)) << owner << " showed no skin picture";
        EXPECT_EQ(m_shownRatio.value(name), ScaleAskedFor()) << owner;
    }
}

}  // namespace
