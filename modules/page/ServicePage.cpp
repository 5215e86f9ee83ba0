/*
 * Default page behaviour: an empty title and icon, and account, stop, state, pause and resume
 * hooks that do nothing until a page overrides them.
 */
#include "ServicePage.h"

ServicePage::ServicePage(QWidget *parent)
    : QWidget(parent)
{
}

ServicePage::~ServicePage() = default;

QString ServicePage::title() const
{
    return {};
}

QIcon ServicePage::icon() const
{
    return {};
}

void ServicePage::stopService()
{
}

void ServicePage::updateUserState()
{
}

void ServicePage::setAccountInfo(QMap<QString, QString>)
{
}

void ServicePage::onSyncPause()
{
}

void ServicePage::onSyncResume()
{
}
