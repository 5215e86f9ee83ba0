#pragma once

class QString;

// The system's debug line, written by every library and module: the local time
// "yyyy-MM-dd HH:mm:ss" in double quotes, a blank, then the text. Compiled into each
// library as a hidden class (kovbase), so writing one needs no other library of the system.
class DebugLine
{
public:
    static void write(const QString &text);
};
