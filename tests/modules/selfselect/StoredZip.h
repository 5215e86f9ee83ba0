#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QList>
#include <QPair>

// A zip archive of stored (uncompressed) entries whose names are given as raw bytes, so a
// test can build what no archiver of ours writes: names in GBK without the UTF-8 mark, or
// names that climb out of the target folder.
namespace StoredZip {

inline quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : data) {
        crc ^= static_cast<quint8>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// entries: raw name, content.
inline QByteArray build(const QList<QPair<QByteArray, QByteArray>> &entries)
{
    QByteArray archive;
    QByteArray directory;
    QDataStream out(&archive, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    QDataStream dir(&directory, QIODevice::WriteOnly);
    dir.setByteOrder(QDataStream::LittleEndian);
    const quint16 time = 0, date = (46 << 9) | (12 << 5) | 1;
    for (const auto &entry : entries) {
        const quint32 offset = archive.size();
        const quint32 crc = crc32(entry.second);
        const quint32 size = entry.second.size();
        out << quint32(0x04034b50) << quint16(20) << quint16(0) << quint16(0) << time << date << crc
            << size << size << quint16(entry.first.size()) << quint16(0);
        out.writeRawData(entry.first.constData(), entry.first.size());
        out.writeRawData(entry.second.constData(), entry.second.size());
        dir << quint32(0x02014b50) << quint16(20) << quint16(20) << quint16(0) << quint16(0) << time
            << date << crc << size << size << quint16(entry.first.size()) << quint16(0) << quint16(0)
            << quint16(0) << quint16(0) << quint32(0) << offset;
        dir.writeRawData(entry.first.constData(), entry.first.size());
    }
    const quint32 directoryOffset = archive.size();
    out.writeRawData(directory.constData(), directory.size());
    out << quint32(0x06054b50) << quint16(0) << quint16(0) << quint16(entries.size())
        << quint16(entries.size()) << quint32(directory.size()) << directoryOffset << quint16(0);
    return archive;
}

} // namespace StoredZip
