/*
 * A proxy over the application's own style that hands menu items to the CSkinMenu singleton and
 * hands the frame, body and window mask of a skinned menu to that menu's CSkinMenuWnd. WndOf turns
 * the widget being drawn into its skin object. Wherever it answers null, the call falls through to
 * the base style, so a menu that is not skinned now looks as before. Item sizing and drawing go to
 * the singleton whenever the option is a menu-item option, without that check.
 */
#include "CSkinMenuStyle.h"

#include <QApplication>
#include <QMenu>
#include <QStyleOptionMenuItem>

#include "CSkinMenu.h"
#include "CSkinMenuWnd.h"

namespace {
// The skin object of the menu being drawn, when that menu is skinned now.
CSkinMenuWnd* WndOf(const QWidget* widget) {
    const auto* menu = qobject_cast<const QMenu*>(widget);
    return menu ? CSkinMenu::GetInstance()->MenuWindow(menu) : nullptr;
}
}  // namespace

// Built over a style made from the current application style's name, so every element not
// overridden here matches the rest of the program.
CSkinMenuStyle::CSkinMenuStyle() : QProxyStyle(QApplication::style()->name()) {}

int CSkinMenuStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                                const QWidget* widget) const {
    switch (metric) {
        case PM_MenuPanelWidth:
            // One value serves every side of the panel, taken from the frame's left edge.
            return CSkinMenu::GetInstance()->Settings().frame.left();
        // With these margins at zero, the items are inset by the panel width alone.
        case PM_MenuHMargin:
        case PM_MenuVMargin:
        case PM_MenuDesktopFrameWidth:
            return 0;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int CSkinMenuStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                              QStyleHintReturn* returnData) const {
    switch (hint) {
        // A disabled item under the mouse still shows the hot background, with grey text.
        case SH_Menu_AllowActiveAndDisabled:
            return 1;
        case SH_Menu_FadeOutOnHide:
            return 0;
        // The window's shape is the skin object's region, with the key-coloured frame pixels cut
        // away. Answering 1 tells the menu that the mask was filled. An unskinned menu, or a
        // return structure that is not a mask, answers 0 and gets no mask.
        case SH_Menu_Mask:
            if (CSkinMenuWnd* wnd = WndOf(widget)) {
                if (auto* mask = qstyleoption_cast<QStyleHintReturnMask*>(returnData)) {
                    mask->region = wnd->Region();
                    return 1;
                }
            }
            return 0;
        default:
            return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

QSize CSkinMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option,
                                       const QSize& size, const QWidget* widget) const {
    if (type == CT_MenuItem) {
        // Each item's size comes from the skin's own measurement, so the base style's size is
        // never used for a menu item.
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option))
            return CSkinMenu::GetInstance()->MeasureItem(*item);
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

void CSkinMenuStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                   QPainter* painter, const QWidget* widget) const {
    // The panel gets the stretched body, and the frame gets the cut bitmap band. Returning early
    // keeps the base style from painting its own frame or panel over them.
    if (element == PE_PanelMenu || element == PE_FrameMenu) {
        if (CSkinMenuWnd* wnd = WndOf(widget)) {
            if (element == PE_PanelMenu)
                wnd->PaintBody(painter);
            else
                wnd->DrawFrame(painter);
            return;
        }
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void CSkinMenuStyle::drawControl(ControlElement element, const QStyleOption* option,
                                 QPainter* painter, const QWidget* widget) const {
    if (element == CE_MenuItem) {
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
            CSkinMenu::GetInstance()->DrawItem(painter, *item);
            return;
        }
    }
    // The body was painted with the panel; nothing is left to fill.
    if (element == CE_MenuEmptyArea && WndOf(widget)) return;
    QProxyStyle::drawControl(element, option, painter, widget);
}
