/*
 * Checks the interruption flag of whichever thread makes the call, not of any stored thread.
 */
#include "StopAsked_p.h"

#include <QThread>

bool StopAsked::here()
{
    return QThread::currentThread()->isInterruptionRequested();
}
