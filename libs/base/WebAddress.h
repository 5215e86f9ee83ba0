#pragma once

#include <QString>

class QUrl;

// Addresses that come from the server (refreshed configuration, signed links, advertisements):
// only http and https addresses with a host are ever loaded into a web view or opened in the
// browser.
class WebAddress
{
public:
    static bool isWeb(const QString &address);
    static bool isWeb(const QUrl &url);
};
