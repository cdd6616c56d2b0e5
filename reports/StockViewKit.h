#pragma once

// Pieces the product statistics and the movements of one product share.

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <functional>
#include <utility>

#include "CGridUtil.h"
#include "CSkinDraw.h"
#include "CSpreadGrid.h"

namespace StockViewKit {

constexpr int kRowHeight = 23;
constexpr quint32 kCellBack = 0xF0F0F0;      // RGB(240, 240, 240)
constexpr quint32 kSelectedBack = 0xFFEBE1;  // RGB(225, 235, 255)

inline QString Skin(const char* relative) {
    return CSkinDraw::ProgramPath(QString::fromUtf8(relative));
}

// The grid look both views share: cells RGB(240, 240, 240) with black text, the header
// RGB(230, 230, 230) with its shadows, nothing the user can resize.
inline void StyleGrid(CSpreadGrid* g) {
    CGridUtil::StyleGrid(g, true, false);
    g->SetShadowColor(0xE6E6E6, 0x000000, 0xB2B2B2, 0xF0F0F0);
    g->SetColor(-1, -1, kCellBack, 0x000000);
    g->SetRowUserResize(-1, 2);
    g->SetColUserResize(-1, 2);
    g->SetCursor(1, Qt::ArrowCursor);
    g->SetCursor(8, Qt::PointingHandCursor);
}

// Calls back on every mouse press anywhere in the program, so that a view can close its
// drop-down lists when the user clicks outside them (they are windows of their own).
class PressWatcher : public QObject {
public:
    PressWatcher(QObject* parent, std::function<void(QWidget*)> onPress)
        : QObject(parent), m_onPress(std::move(onPress)) {
        qApp->installEventFilter(this);
    }
    ~PressWatcher() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType())
            m_onPress(static_cast<QWidget*>(watched));
        return false;
    }

private:
    std::function<void(QWidget*)> m_onPress;
};

inline bool Inside(QWidget* w, QWidget* popup) {
    return popup && (w == popup || popup->isAncestorOf(w));
}

}  // namespace StockViewKit
