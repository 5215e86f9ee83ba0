#include "NumberTextFile_p.h"

namespace {

// Bytes collected before they are written in one block.
constexpr qint64 kBlockBytes = 1 << 20;

} // namespace

NumberTextFile::NumberTextFile(const QString &path)
    : m_file(path)
{
}

NumberTextFile::~NumberTextFile() = default;

bool NumberTextFile::open(bool append)
{
    // The blocks are this object's buffer; the file passes each one straight on.
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered
                                     | (append ? QIODevice::Append | QIODevice::ExistingOnly
                                               : QIODevice::NewOnly);
    if (!m_file.open(mode))
        return false;
    m_buffer.clear();
    m_failed = false;
    m_whole = !append;
    m_hash.reset();
    return true;
}

QByteArray NumberTextFile::digest() const
{
    return m_whole && !m_failed ? m_hash.hexResult() : QByteArray();
}

void NumberTextFile::write(const NumberLines &lines)
{
    // Large blocks go straight to the file, after what is collected so far.
    if (m_buffer.size() + lines.size() < kBlockBytes) {
        m_buffer.appendBytes(lines.data(), lines.size());
        return;
    }
    flushBuffer();
    writeBlock(lines.data(), lines.size());
}

bool NumberTextFile::close()
{
    if (!m_file.isOpen())
        return false;
    flushBuffer();
    m_file.close();
    m_buffer = NumberLines();
    return !m_failed;
}

void NumberTextFile::discard()
{
    close();
    m_file.remove();
}

void NumberTextFile::flushWhenFull()
{
    if (m_buffer.size() >= kBlockBytes)
        flushBuffer();
}

void NumberTextFile::flushBuffer()
{
    writeBlock(m_buffer.data(), m_buffer.size());
    m_buffer.clear();
}

void NumberTextFile::writeBlock(const char *data, qint64 size)
{
    if (size <= 0 || m_failed || !m_file.isOpen())
        return;
    m_failed = m_file.write(data, size) != size;
    if (!m_failed)
        m_hash.addData(data, size);
}
