#pragma once

#include <QString>
#include <QWidget>

class CacheWebView;

namespace Ui {
class FormSSOWelcome;
}

// A page of the account service in a cached web view, 300 pixels wide.
class FormSSOWelcome : public QWidget
{
    Q_OBJECT

public:
    explicit FormSSOWelcome(QWidget *parent = nullptr);
    ~FormSSOWelcome() override;

    // Loads url and keeps a copy under "cache" in the program folder; "" or an address
    // other than http or https leaves the view as it is.
    void loadPage(const QString &url);

signals:
    // For a host that shows its sign-in dialog.
    void needShowLoginDialog();

private:
    Ui::FormSSOWelcome *m_ui;
    CacheWebView *m_webView;
};
