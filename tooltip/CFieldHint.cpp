#include "CFieldHint.h"

#include <QPointer>
#include <QWidget>

#include "CHtmlDrawer.h"
#include "CPPToolTip.h"

namespace {

// The hints stay at least this long, and then until the mouse leaves them.
constexpr unsigned kHintAutoPop = 3000;

QPointer<CPPToolTip> g_tip;
QString g_text;

CPPToolTip* HintTip() {
    if (!g_tip) {
        g_tip = new CPPToolTip;
        g_tip->Create(nullptr, true);
        g_tip->SetDefaultBehaviour(CPPToolTip::BehaviourKeepInTool |
                                   CPPToolTip::BehaviourKeepOverTip);
        g_tip->SetTimeValue(CPPToolTip::TimeAutoPop, kHintAutoPop);
    }
    return g_tip;
}

}  // namespace

void ShowFieldHint(QWidget* field, const QString& text) {
    if (!field) return;
    CPPToolTip* tip = HintTip();
    const QString html = CHtmlDrawer::EscapeText(text);
    const int x = std::min(16, field->width() / 2);
    g_text = text;
    tip->SetDirection(CPPToolTip::SideAbove);
    tip->ShowHelpTooltip(field->mapToGlobal(QPoint(x, 0)), html);
    // Without room above, the balloon goes below the field rather than over it.
    if ((tip->ActualDirection() & 0x30) == CPPToolTip::SideBelow) {
        tip->SetDirection(CPPToolTip::SideBelow);
        tip->ShowHelpTooltip(field->mapToGlobal(QPoint(x, field->height())), html);
        tip->SetDirection(CPPToolTip::SideAbove);
    }
}

void HideFieldHint() {
    if (g_tip) g_tip->Pop();
}

QString CurrentFieldHintText() {
    return g_tip && g_tip->isVisible() && g_tip->State() != CPPToolTip::StateHidden ? g_text
                                                                                    : QString();
}

QRect CurrentFieldHintRect() {
    if (CurrentFieldHintText().isEmpty()) return {};
    return g_tip->TipRegion().boundingRect().translated(g_tip->pos());
}
