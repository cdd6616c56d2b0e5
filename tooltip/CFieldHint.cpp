/*
 * Keeps a single tooltip, shared by every form, for validation hints. HintTip creates the tooltip
 * on first use and again after it has been destroyed. ShowFieldHint turns the spot into a screen
 * point, stores the text and the point, sets the auto-pop time and the side, and then shows the
 * escaped text. The Current* functions read this stored state back.
 */
#include "CFieldHint.h"

#include <QPointer>
#include <QWidget>

#include <cmath>

#include "CHtmlDrawer.h"
#include "CPPToolTip.h"

namespace {

// The QPointer becomes null when the tooltip is destroyed, so the next HintTip call builds and
// configures a fresh one.
QPointer<CPPToolTip> g_tip;
QString g_text;
QPoint g_point;

CPPToolTip* HintTip() {
    if (!g_tip) {
        g_tip = new CPPToolTip;
        g_tip->Create(nullptr, true);
        g_tip->SetDefaultBehaviour(CPPToolTip::BehaviourKeepInTool |
                                   CPPToolTip::BehaviourKeepOverTip);
    }
    return g_tip;
}

}  // namespace

void ShowFieldHint(QWidget* field, const QString& text, const FieldHintSpot& spot) {
    if (!field) return;
    ShowFieldHint(field, field->rect(), text, spot);
}

void ShowFieldHint(QWidget* field, const QRect& area, const QString& text,
                   const FieldHintSpot& spot) {
    if (!field) return;
    CPPToolTip* tip = HintTip();
    // The point is a fraction of the area plus a pixel offset. For example, fx 0.5, dx 0 on an
    // area with left 10 and width 100 gives x = 60; fy 1, dy -10 with top 0 and height 24 gives y
    // = 14.
    const QPoint local(area.left() + int(std::lround(spot.fx * area.width())) + spot.dx,
                       area.top() + int(std::lround(spot.fy * area.height())) + spot.dy);
    g_text = text;
    g_point = field->mapToGlobal(local);
    tip->SetTimeValue(CPPToolTip::TimeAutoPop, spot.autoPopMs);
    tip->SetDirection(spot.below ? CPPToolTip::SideBelow : CPPToolTip::SideAbove);
    // Escaping makes each "<" in the text display as itself instead of starting a tag.
    tip->ShowHelpTooltip(g_point, CHtmlDrawer::EscapeText(text));
}

void HideFieldHint() {
    if (g_tip) g_tip->Pop();
}

QString CurrentFieldHintText() {
    // g_text keeps the last text after the hint goes, so the text is only returned while the tip
    // is visible and not hidden.
    return g_tip && g_tip->isVisible() && g_tip->State() != CPPToolTip::StateHidden ? g_text
                                                                                    : QString();
}

QRect CurrentFieldHintRect() {
    if (CurrentFieldHintText().isEmpty()) return {};
    return g_tip->TipRegion().boundingRect().translated(g_tip->pos());
}

QPoint CurrentFieldHintPoint() { return g_point; }

unsigned CurrentFieldHintAutoPop() {
    return g_tip ? g_tip->GetTimeValue(CPPToolTip::TimeAutoPop) : 0;
}
