#include "ListDigest.h"

#include "ListReader.h"

namespace {
// Texts are gathered into pieces of this many bytes before they are hashed: a call of the
// hash for each short text would cost more than the hashing.
constexpr int PieceBytes = 64 * 1024;
} // namespace

ListDigest::ListDigest()
    : m_hash(QCryptographicHash::Sha1)
{
    m_buffer.reserve(PieceBytes + 1024);
}

void ListDigest::add(const QString &text)
{
    const int length = text.size();
    m_buffer.append(reinterpret_cast<const char *>(&length), sizeof length);
    m_buffer.append(reinterpret_cast<const char *>(text.constData()), int(text.size() * sizeof(QChar)));
    if (m_buffer.size() >= PieceBytes)
        flush();
}

void ListDigest::add(const QMultiMap<QString, QString> &rows)
{
    add(QString::number(rows.size()));
    int entry = 0;
    for (auto it = rows.cbegin(); it != rows.cend() && !ListReader::stopAsked(entry++); ++it) {
        add(it.key());
        add(it.value());
    }
}

QByteArray ListDigest::result()
{
    flush();
    return m_hash.result();
}

void ListDigest::flush()
{
    m_hash.addData(m_buffer);
    m_buffer.resize(0);
}
