#pragma once

class QWidget;

// The check a service tab makes before it calls its service. States: 1 not signed on,
// 2 service not opened, 3 service unreachable; any other state is usable.
class ServiceStateCheck
{
public:
    // True for a usable state; else the state's critical box "提示" (parent: parent) and false.
    static bool check(QWidget *parent, int state);
};
