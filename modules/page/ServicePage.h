#pragma once

#include "kovpage_global.h"

#include <QIcon>
#include <QMap>
#include <QString>
#include <QWidget>

// A page of the main window. The window tells every page the same things: the account it
// works for (an empty map on sign-off), stop (before sign-off and close), pause and resume
// (around a segment update) and the heartbeat's request to refresh the account state; a
// page asks the window to sign the user in with buttonLoginClick(). What a page does not
// need it leaves to these defaults, which do nothing.
//
// Graphical thread only.
class KOVPAGE_EXPORT ServicePage : public QWidget
{
    Q_OBJECT

public:
    explicit ServicePage(QWidget *parent = nullptr);
    ~ServicePage() override;

    // The page's toolbar entry; empty for a page without one.
    virtual QString title() const;
    virtual QIcon icon() const;

    // Ends the page's background work and waits for it; a later signed-on account starts
    // it again.
    virtual void stopService();
    // The account service asks for the account's state to be fetched again.
    virtual void updateUserState();

public slots:
    virtual void setAccountInfo(QMap<QString, QString> info);
    // Background work pauses while the segment database is replaced, and resumes after.
    virtual void onSyncPause();
    virtual void onSyncResume();

signals:
    void buttonLoginClick();
};
