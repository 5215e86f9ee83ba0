#pragma once

#include <QWidget>

namespace Ui {
class FormNumberCheckUser;
}

// The registration page for users of a number-check provider: a form without behaviour.
class FormNumberCheckUser : public QWidget
{
    Q_OBJECT

public:
    explicit FormNumberCheckUser(QWidget *parent = nullptr);
    ~FormNumberCheckUser() override;

private:
    Ui::FormNumberCheckUser *m_ui;
};
