#pragma once

#include <QString>

namespace thing {

// Reads a list of items, at most MaxItems of them and CapBytes of text.
class Thing
{
public:
    static constexpr int MaxItems = 4096;
    static constexpr qint64 CapBytes = qint64(64) * 1024 * 1024;
    enum class Ending { Read, Stopped };

    bool readAll(const QString &path);
    static int waitMs();
    static int lookMs();

private:
    int m_read = 0;
};

void stopWhenAsked();

} // namespace thing
