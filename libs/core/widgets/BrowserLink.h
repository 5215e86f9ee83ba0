#pragma once

#include <core/engine/kovcore_global.h>

class QUrl;
class QWidget;

// Every address the client hands to the system browser goes through open(). Where no browser
// can be started (no default browser, no desktop to ask), a message on the window of the widget
// that asked tells the user so, and shows the address for the user to copy unless it carries a
// secret. The message is window-modal and not waited for: open() returns at once, and when the
// message closes the window's focus is where it was.
class KOVCORE_EXPORT BrowserLink
{
public:
    enum class Address {
        // Carries nothing secret: the message shows it in a text field the user copies from,
        // by mouse or keys, without a password it may hold (which the output does not see).
        Shown,
        // Carries a secret (a signed account page carries the sign-on's key): the message never
        // shows it, nor does the platform's warning reach the output.
        Hidden,
    };

    // The longest address a message shows, encoded as the browser takes it; a longer one is
    // told without it. Servers take request lines of 8 KiB, so no longer link is one that
    // works; the field lays out a longer text in time that grows faster than its length.
    static constexpr int kShownChars = 8192;

    // Hands url to the system browser when it is a web address (WebAddress::isWeb); no other
    // address is opened, and none is told. True when the browser took it.
    static bool open(QWidget *from, const QUrl &url, Address address);
};
