#pragma once

#include <QString>

class QDomElement;

// Reads the version document: the lowest supported and the newest client version, from the
// attributes "minver" and "maxver" of "versioninfo", the root's first child.
class AppConfigParser
{
public:
    // True when text is well-formed XML with the root "Halvane"; the versions are then read
    // when the root's first child is "versioninfo" and stay as they were otherwise.
    bool readConfig(const QString &text);
    void parseConfigElement(const QDomElement &root);

    QString minVersion() const { return m_minVersion; }
    QString maxVersion() const { return m_maxVersion; }

private:
    QString m_minVersion;
    QString m_maxVersion;
};
