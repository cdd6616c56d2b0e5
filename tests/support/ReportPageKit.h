#pragma once

// Helpers for the tests of the statistics page.

#include <QString>
#include <QTest>

#include <gtest/gtest.h>

#include "CReportDlg.h"
#include "CSkinBtn.h"
#include "CSuggestListDlg.h"
#include "UiWait.h"

// Opens the list of one of the page's filter buttons by a click and picks the row with that
// text: the keys the list takes from its button walk to it, then Enter.
inline void PickFilter(CReportDlg* page, int buttonId, int popup, const QString& text) {
    CSkinBtn* button = page->FilterButton(buttonId);
    ASSERT_TRUE(button->isVisible()) << buttonId;
    QTest::mouseClick(button, Qt::LeftButton);
    CSuggestListDlg* list = page->List(popup);
    ASSERT_SOON(list->isVisible());
    const auto& items = list->GetItems();
    int row = -1;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].m_strName == text) row = int(i);
    ASSERT_GE(row, 0) << text.toStdString();
    while (list->GetCurrent() != row) QTest::keyClick(button, Qt::Key_Down);
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_SOON(!list->isVisible());
}
