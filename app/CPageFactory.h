#pragma once

#include "IPageFactory.h"

// The pages of the main window's tabs.
class CPageFactory : public IPageFactory {
public:
    QWidget* CreatePage(PageTab tab, QWidget* parent) override;
};
