#pragma once

// A page of the settings centre: reloads what it shows each time the centre shows it, and
// hears a click on the centre's background (it closes its popups and asks an open row editor).
class ISetCenterPage {
public:
    virtual ~ISetCenterPage() = default;
    virtual void Refresh() = 0;
    virtual void BackgroundClicked() {}
    // Closes the page's drop-down lists only.
    virtual void ClosePopups() {}
};
