#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QList>
#include <QPair>

// A zip archive of stored (uncompressed) entries whose names are given as raw bytes, so a
// test can build what no archiver of ours writes: names in GBK without the UTF-8 mark, names
// that climb out of the target folder, or more entries than an archive of the services holds
// (from 65,535 entries on with the ZIP64 end records).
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
    const bool zip64 = entries.size() >= 0xffff;
    if (zip64) {
        const quint64 recordOffset = archive.size();
        out << quint32(0x06064b50) << quint64(44) << quint16(45) << quint16(45) << quint32(0)
            << quint32(0) << quint64(entries.size()) << quint64(entries.size())
            << quint64(directory.size()) << quint64(directoryOffset);
        out << quint32(0x07064b50) << quint32(0) << recordOffset << quint32(1);
    }
    const quint16 count = zip64 ? 0xffff : quint16(entries.size());
    out << quint32(0x06054b50) << quint16(0) << quint16(0) << count << count
        << quint32(directory.size()) << directoryOffset << quint16(0);
    return archive;
}

// count entries of one byte each, named "0", "1", …
inline QByteArray manyEntries(int count)
{
    QList<QPair<QByteArray, QByteArray>> entries;
    entries.reserve(count);
    for (int i = 0; i < count; ++i)
        entries.append({QByteArray::number(i), QByteArray("x")});
    return build(entries);
}

} // namespace StoredZip
