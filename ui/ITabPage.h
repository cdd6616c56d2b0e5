#pragma once

#include <QString>

// What a page of the main window's tabs may implement to hear the main window. The main window
// finds it on the page widget with dynamic_cast; a page that implements nothing is still shown.
class ITabPage {
public:
    virtual ~ITabPage() = default;

    // The page has just been shown under its tab: firstTime for the showing right after the page
    // was made, false on every later selection of its tab. featureCode is the use the main
    // window has recorded for this showing ("1002" income, "1013" expense, "2001" statistics;
    // empty on the first showing and for the settings centre).
    virtual void OnPageShown(bool firstTime, const QString& featureCode) {}
    // The left button went down somewhere in the main window outside the page's popups: the
    // page closes the popups it has open (pickers, suggestion lists, calendars). Also called
    // before the page is hidden for good.
    virtual void ClosePopups() {}
    // The databases were closed and opened again (a restore, a cleared book): the page drops
    // what it read and reads it again.
    virtual void ReloadPage() {}
};
