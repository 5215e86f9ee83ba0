#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QMultiMap>
#include <QString>

// A digest of the lists a table shows, so that a refresh that reads the same lists again (the
// sync's, every few seconds while a task runs) leaves the table and its widgets as they are.
// The texts go in with their lengths, so that no two lists of other texts read alike.
class ListDigest
{
public:
    ListDigest();

    // Adds a text that tells lists apart beside their rows (a filter).
    void add(const QString &text);
    // Ends early on a reader's thread asked to stop (ListReader::stopAsked): the digest is dropped.
    void add(const QMultiMap<QString, QString> &rows);
    QByteArray result();

private:
    void flush();

    QCryptographicHash m_hash;
    QByteArray m_buffer;
};
