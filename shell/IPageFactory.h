#pragma once

#include "IPageHost.h"

class QWidget;

// Makes the page of a tab of the main window on its first selection. The application supplies
// the factory; the shell knows the pages only as widgets (and, where they implement it, as
// ITabPage).
class IPageFactory {
public:
    using PageTab = IPageHost::PageTab;

    virtual ~IPageFactory() = default;

    // A new page for the tab, a child of parent, not yet shown; the main window owns it from
    // then on. Null when the page cannot be made.
    virtual QWidget* CreatePage(PageTab tab, QWidget* parent) = 0;
};
