#pragma once

class QString;

// Writes one line in the system's diagnostic form: the local time "yyyy-MM-dd HH:mm:ss" in
// double quotes, a blank, then text.
void writeDebugLine(const QString &text);
