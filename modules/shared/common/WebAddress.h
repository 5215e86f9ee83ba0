#pragma once

#include <QString>

// Addresses that come from configuration the server refreshes: only http and https pages
// are ever loaded into a web view or opened in the browser.
class WebAddress
{
public:
    static bool isWeb(const QString &address);
};
