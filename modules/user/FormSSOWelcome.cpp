/*
 * Hosts a CacheWebView 300 pixels wide in the form's layout and loads pages into it. loadPage
 * passes on only addresses that WebAddress::isWeb accepts, with a cache folder beside the
 * executable.
 */
#include "FormSSOWelcome.h"
#include "ui_FormSSOWelcome.h"

#include <base/DebugLine.h>
#include <base/WebAddress.h>
#include <core/widgets/CacheWebView.h>

#include <QCoreApplication>

FormSSOWelcome::FormSSOWelcome(QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui::FormSSOWelcome)
{
    m_ui->setupUi(this);
    // Parented to the form and placed in its layout; the destructor deletes it before the base
    // class destructor runs.
    m_webView = new CacheWebView(this);
    m_webView->setFixedWidth(300);
    m_ui->verticalLayout->addWidget(m_webView);
}

FormSSOWelcome::~FormSSOWelcome()
{
    delete m_ui;
    delete m_webView;
    DebugLine::write(QStringLiteral("KOVUser.FormSSOWelcome Destroyed."));
}

void FormSSOWelcome::loadPage(const QString &url)
{
    // Only web addresses reach the view.
    if (!WebAddress::isWeb(url))
        return;
    m_webView->setPageUrl(url, QCoreApplication::applicationDirPath() + QStringLiteral("/cache"));
}
