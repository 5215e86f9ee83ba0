/*
 * Encodes text with Qt's GBK codec, hashes those bytes with MD5 and returns the hexadecimal
 * digest.
 */
#include "GbkMd5.h"

#include <QCryptographicHash>
#include <QString>
#include <QTextCodec>

QString GbkMd5::hex(const QString &text)
{
    static QTextCodec *const gbk = QTextCodec::codecForName("GBK");
    return QString::fromLatin1(
        QCryptographicHash::hash(gbk->fromUnicode(text), QCryptographicHash::Md5).toHex());
}
