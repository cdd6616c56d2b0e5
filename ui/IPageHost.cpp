/*
 * Keeps the base-data picker registry as guarded pointers and reads the decimal places from the
 * settings. SetPageHost registers one object as page host, main-window host and usage host at
 * once.
 */
#include "IPageHost.h"

#include "CSysBLL.h"

namespace {
IPageHost* g_pPageHost = nullptr;
}  // namespace

void IPageHost::AddPicker(QWidget* picker) {
    // A null picker or one already listed is ignored, so each widget appears at most once.
    if (picker && !m_arrPickers.contains(picker)) m_arrPickers.append(picker);
}

void IPageHost::RemovePicker(QWidget* picker) { m_arrPickers.removeAll(picker); }

void IPageHost::HidePickers() {
    // Drops the entries whose widgets are already destroyed, so the list does not keep growing
    // with dead pointers.
    m_arrPickers.removeAll(nullptr);
    // A picker may remove itself while it hides.
    const QList<QPointer<QWidget>> pickers = m_arrPickers;
    for (const QPointer<QWidget>& p : pickers) {
        if (p) p->hide();
    }
}

int IPageHost::PickerCount() const {
    int n = 0;
    for (const QPointer<QWidget>& p : m_arrPickers) n += p ? 1 : 0;
    return n;
}

void IPageHost::ReadDecimalSettings(CppSQLite3DB& db, int& price, int& count) {
    CSysBLL sys;
    const auto places = [&](const char* key) {
        const QString text = sys.GetSysSetting(db, QString::fromLatin1(key));
        return text.isEmpty() ? 2 : text.trimmed().toInt();
    };
    price = places("PriceDecimalDot");
    count = places("CountDecimalDot");
}

void SetPageHost(IPageHost* host) {
    g_pPageHost = host;
    // All three roles share one object, so pages, skinned dialogs and usage recording see the same
    // host; passing null clears all three.
    SetMainWindowHost(host);
    SetUsageHost(host);
}

IPageHost* PageHost() { return g_pPageHost; }
