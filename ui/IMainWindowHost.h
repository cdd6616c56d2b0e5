#pragma once

#include <QFont>

class QWidget;

// What the skinned dialogs and popups need of the program's main window: its shared fonts, the
// shade it lays over itself behind modal dialogs, and the notification popups it stacks in the
// corner of the screen. The application shell implements it and registers its main window for
// the run; code that runs without a main window (the upgrade program, tests) gets the same
// fonts made on the spot, and the window operations do nothing.
class IMainWindowHost {
public:
    // The shared fonts, all "宋体" unless named otherwise, by pixel height.
    enum SharedFont {
        FontSong12,        // 12, normal: date edits, suggestion lists
        FontSong14,        // 14, normal: captions of the skinned dialogs
        FontSong13,        // 13, normal: texts of popups and bubbles
        FontSong13Bold,    // 13, bold: titles of popups
        FontSong14Bold,    // 14, bold: tab captions
        FontTahoma14,      // Tahoma 14, normal
        FontTahoma16Bold,  // Tahoma 16, bold
        FontTahoma18Bold,  // Tahoma 18, bold
        FontSong12b,       // a second 12-pixel normal font
    };

    virtual ~IMainWindowHost() = default;

    virtual QFont SharedFontOf(SharedFont which) const = 0;
    // The main window itself; null before it exists.
    virtual QWidget* HostWindow() const = 0;
    // Covers the main window with its translucent shade (made on first use), or hides it.
    virtual void ShowShade(bool show) = 0;
    // The notification popups: each adds itself when it opens and removes itself when it goes;
    // ArrangePopups stacks the open ones in the lower right corner of the screen.
    virtual void AddPopup(QWidget* popup) = 0;
    virtual void RemovePopup(QWidget* popup) = 0;
    virtual void ArrangePopups() = 0;

    // The fonts as the main window makes them.
    static QFont DefaultFont(SharedFont which);
};

// Registers the main window for the run (null when it goes); not owned.
void SetMainWindowHost(IMainWindowHost* host);
IMainWindowHost* MainWindowHost();
// A shared font of the registered main window, or the same font made on the spot.
QFont HostFont(IMainWindowHost::SharedFont which);
