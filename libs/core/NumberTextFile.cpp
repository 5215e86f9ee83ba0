#include "NumberTextFile_p.h"

#include <QTextCodec>

#include <algorithm>

namespace {

// Characters collected before they are encoded and written in one block.
constexpr int kBlockChars = 1 << 16;

} // namespace

NumberTextFile::NumberTextFile(const QString &path)
    : m_file(path)
{
}

NumberTextFile::~NumberTextFile() = default;

QString NumberTextFile::workingPath(const QString &finalPath)
{
    return finalPath + QStringLiteral(".part");
}

bool NumberTextFile::replace(const QString &from, const QString &to)
{
    if (QFile::exists(to) && !QFile::remove(to))
        return false;
    return QFile::rename(from, to);
}

bool NumberTextFile::open(bool append)
{
    // The blocks are this object's buffer; the file passes each one straight on.
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered
                                     | (append ? QIODevice::Append : QIODevice::Truncate);
    if (!m_file.open(mode))
        return false;
    m_encoder.reset(QTextCodec::codecForName("GBK")->makeEncoder(QTextCodec::IgnoreHeader));
    m_buffer.resize(0);
    m_buffer.reserve(kBlockChars + 64);
    m_failed = false;
    return true;
}

bool NumberTextFile::close()
{
    if (!m_file.isOpen())
        return false;
    flushBuffer();
    m_file.close();
    m_buffer = QString();
    return !m_failed;
}

bool NumberTextFile::commit(const QString &finalPath)
{
    if (close() && replace(m_file.fileName(), finalPath))
        return true;
    m_file.remove();
    return false;
}

void NumberTextFile::discard()
{
    close();
    m_file.remove();
}

void NumberTextFile::flushWhenFull()
{
    if (m_buffer.size() >= kBlockChars)
        flushBuffer();
}

void NumberTextFile::flushBuffer()
{
    if (m_buffer.isEmpty())
        return;
    if (!m_failed && m_file.isOpen()) {
        // GBK keeps ASCII as it is: number lines need no codec.
        const bool ascii = std::all_of(m_buffer.cbegin(), m_buffer.cend(),
                                       [](QChar character) { return character.unicode() < 0x80; });
        const QByteArray block = ascii ? m_buffer.toLatin1() : m_encoder->fromUnicode(m_buffer);
        m_failed = m_file.write(block) != block.size();
    }
    // Keeps the block's capacity for the next one.
    m_buffer.resize(0);
}
