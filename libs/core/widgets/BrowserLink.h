#pragma once

#include <core/engine/kovcore_global.h>

class QObject;
class QUrl;
class QWidget;

// Every address the client hands to the system browser goes through open(), which hands it to
// the desktop's opener and returns at once; the opener's output goes nowhere. Where the address
// is not opened (no opener, or one that cannot be started, fails or crashes within its wait), a
// message on the window of the widget that asked tells the user so, and shows the address for
// the user to copy unless it carries a secret; where the widget is gone by then, nothing is
// shown. The message is window-modal and not waited for, and when it closes the window's focus
// is where it was.
class KOVCORE_EXPORT BrowserLink
{
public:
    enum class Address {
        // Carries nothing secret: the message shows it in a text field the user copies from,
        // by mouse or keys, without a password it may hold (which the output does not see).
        Shown,
        // Carries a secret (a signed account page carries the sign-on's key): the message never
        // shows it.
        Hidden,
    };

    // The longest address a message shows, encoded as the browser takes it; a longer one is
    // told without it. Servers take request lines of 8 KiB, so no longer link is one that
    // works; the field lays out a longer text in time that grows faster than its length.
    static constexpr int kShownChars = 8192;

    // Hands url to the system browser when it is a web address (WebAddress::isWeb); no other
    // address is opened, and none is told.
    static void open(QWidget *from, const QUrl &url, Address address);

    // For tests: the object whose slot open(QUrl) takes every web address in place of the
    // desktop's opener, which counts it as opened; null for the opener.
    static void setStandIn(QObject *standIn);
};
