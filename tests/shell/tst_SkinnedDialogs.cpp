// Every dialog drawn on the skinned dialog frame shows its close button at the top right (and
// its hover picture under the mouse), and keeps its face picture and caption inside the
// 25-pixel title band: the band's bottom line and the row above it stay untouched.

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QLineEdit>
#include <map>
#include <set>
#include <QTest>

#include <functional>

#include "CAddProductDlg.h"
#include "CBaseDataPickerDlg.h"
#include "CCreateUserDlg.h"
#include "CImportDlg.h"
#include "CModifyUserDlg.h"
#include "CSkinBtn.h"
#include "CSkinDlg.h"
#include "MainWindowKit.h"
#include "PopupTestKit.h"
#include "TestFolder.h"
#include "TestPageHost.h"
#include "UiWait.h"

namespace {

struct Seen {
    bool closeDrawn = false;
    bool closeHovers = false;
    QStringList bandCrossings;
};

// The dialog as it is drawn now, its child widgets included.
QImage Shot(QWidget* d) { return d->grab().toImage().convertToFormat(QImage::Format_RGB32); }

bool SameArea(const QImage& a, const QImage& b, const QRect& r) {
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) return false;
    return true;
}

CSkinBtn* CloseButtonOf(CSkinDlg* d) {
    const QRect place(d->width() - 29, 1, 28, 21);
    for (CSkinBtn* b : d->findChildren<CSkinBtn*>())
        if (b->isVisible() && b->geometry() == place) return b;
    return nullptr;
}

void Inspect(CSkinDlg* d, Seen* seen) {
    CSkinBtn* close = CloseButtonOf(d);
    ASSERT_NE(close, nullptr) << "no close button at the top right";
    // The mouse off the button first: the dialog may have opened under a resting mouse.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(close, &leave);
    QApplication::processEvents();
    const QImage drawn = Shot(d);
    close->hide();
    const QImage without = Shot(d);
    close->show();
    seen->closeDrawn = !SameArea(drawn, without, close->geometry());
    const QPointF at = close->rect().center();
    QEnterEvent enter(at, close->mapTo(d, at), close->mapToGlobal(at));
    QApplication::sendEvent(close, &enter);
    QTest::mouseMove(close, close->rect().center());
    QApplication::processEvents();
    seen->closeHovers = close->IsHovering() && !SameArea(Shot(d), drawn, close->geometry());
    // The title band is alike all along each of its rows; left of the close button nothing
    // may reach its bottom line or the row above it.
    const int clearOf = d->width() - 35;
    for (int y : {23, 24})
        for (int x = 3; x < clearOf; ++x)
            if (drawn.pixel(x, y) != drawn.pixel(clearOf, y)) {
                seen->bandCrossings << QStringLiteral("(%1,%2)").arg(x).arg(y);
                break;
            }
}

class SkinnedDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        QuietMaskWarnings();
        ASSERT_TRUE(LinkSkinImages());
        ASSERT_TRUE(host.Ready()) << host.Error().toStdString();
    }
    TestPageHost host;
};

TEST_F(SkinnedDialogs, CloseButtonDrawnAndTitleBandKeptClear) {
    const struct Case {
        const char* name;
        std::function<int()> open;
    } cases[] = {
        {"import_products",
         [] {
             CImportDlg d;
             d.m_nMode = CImportDlg::ModeProducts;
             return d.DoModal();
         }},
        {"import_customers",
         [] {
             CImportDlg d;
             d.m_nMode = CImportDlg::ModeCustomers;
             return d.DoModal();
         }},
        {"add_product", [] { return CAddProductDlg(1).DoModal(); }},
        {"create_user",
         [this] {
             return CCreateUserDlg(host.BusinessDatabase(), CCreateUserDlg::ModeCreate,
                                   QStringLiteral("老板"))
                 .DoModal();
         }},
        {"retrieve_password",
         [this] {
             return CCreateUserDlg(host.BusinessDatabase(), CCreateUserDlg::ModeRetrieve,
                                   QStringLiteral("老板"))
                 .DoModal();
         }},
        {"modify_name",
         [] { return CModifyUserDlg(CModifyUserDlg::ModeName, QStringLiteral("老板")).DoModal(); }},
        {"modify_password",
         [] {
             return CModifyUserDlg(CModifyUserDlg::ModePassword, QStringLiteral("老板")).DoModal();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        bool failed = false;
        const ModalWait wait = WhenModal<CSkinDlg>(
            [&](CSkinDlg* d) {
                Inspect(d, &seen);
                SaveShapedShot(d, QStringLiteral("skinned_%1.png").arg(QLatin1String(c.name)));
                d->reject();
            },
            &failed);
        c.open();
        EXPECT_TRUE(wait.Done());
        EXPECT_FALSE(failed);
        EXPECT_TRUE(seen.closeDrawn) << "the close button draws nothing";
        EXPECT_TRUE(seen.closeHovers) << "the close button shows nothing under the mouse";
        EXPECT_TRUE(seen.bandCrossings.isEmpty()) << "drawn over the title band's bottom at "
                                                  << seen.bandCrossings.join(u' ').toStdString();
    }
}

// The quick add-product form: text and number fields in one frame style, and every row, the
// unit's drop button and the buttons ending at one right edge.
TEST_F(SkinnedDialogs, QuickAddProductFieldsShareOneFrameAndOneRightEdge) {
    std::set<int> rightEdges;
    QStringList doubleFrames;
    const ModalWait wait = WhenModal<CAddProductDlg>([&](CAddProductDlg* d) {
        for (QLineEdit* field : d->findChildren<QLineEdit*>()) {
            if (!field->isVisible()) continue;
            // Inside a one-pixel frame the field's own background begins.
            const QImage look = field->grab().toImage();
            if (QColor(look.pixel(1, look.height() / 2)) == QColor(0xB2, 0xB2, 0xB2))
                doubleFrames << field->metaObject()->className();
        }
        // Each row's right end: a field, the unit's drop button, the last button. The close
        // button in the title band is not a row.
        std::map<int, int> rowEnds;
        for (QWidget* w : d->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const QRect g = w->geometry();
            if (w->isVisible() && g.top() > 40 && g.width() > 1)
                rowEnds[g.top()] = std::max(rowEnds[g.top()], g.right());
        }
        for (const auto& [top, right] : rowEnds)
            if (right > d->width() / 2) rightEdges.insert(right);
        d->reject();
    });
    CAddProductDlg(1).DoModal();
    ASSERT_TRUE(wait.Done());
    QStringList edges;
    for (int x : rightEdges) edges << QString::number(x);
    EXPECT_EQ(rightEdges.size(), 1u) << edges.join(u' ').toStdString();
    EXPECT_TRUE(doubleFrames.isEmpty()) << doubleFrames.join(u' ').toStdString();
}

}  // namespace
