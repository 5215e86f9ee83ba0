#pragma once

#include <sqlcipher/SqlCipherDriver.h>

// The driver's busy wait, in milliseconds, for the object's life (a commit's, and the bound of
// the tries of a write, scaled with it); the product's 5 s after it. Tests scale the wait this
// way, never with "pragma busy_timeout", which would replace the driver's handler.
class BusyWait
{
public:
    explicit BusyWait(int ms) { SqlCipherDriver::setBusyWaitMs(ms); }
    ~BusyWait() { SqlCipherDriver::setBusyWaitMs(0); }

private:
    Q_DISABLE_COPY(BusyWait)
};
