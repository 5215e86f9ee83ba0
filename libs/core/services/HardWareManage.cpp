/*
 * Builds the machine code from the processor signature and the system machine id. exeScript joins
 * the two into identity text, and getMachineCode hashes that text with MD5 after converting it to
 * the locale's encoding. When either part is missing, it hashes the signature with a time stamp
 * and random digits instead, so the result changes with each call. On processors without CPUID the
 * signature comes from /proc/cpuinfo.
 */
#include "HardWareManage.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QTextCodec>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace {

// The systemd machine id, or the D-Bus one on systems without systemd.
QString machineId()
{
    // The first file that opens and holds more than blanks wins; an empty or unreadable first file
    // falls through to the second.
    for (const char *path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        QFile file(QString::fromLatin1(path));
        if (file.open(QIODevice::ReadOnly)) {
            const QString id = QString::fromLatin1(file.readAll()).trimmed();
            if (!id.isEmpty())
                return id;
        }
    }
    return QString();
}

#if !defined(__i386__) && !defined(__x86_64__)
// Processors without CPUID: the description of the first processor in /proc/cpuinfo, less
// the lines that change while the system runs, hashed into the same 16-digit form.
QString cpuInfoSignature()
{
    QFile file(QStringLiteral("/proc/cpuinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QByteArray description;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // A blank line, once some text has been gathered, ends the first processor's block.
        if (line.trimmed().isEmpty() && !description.isEmpty())
            break;
        if (!line.startsWith("cpu MHz") && !line.toLower().startsWith("bogomips"))
            description += line + '\n';
    }
    // Eight MD5 bytes give 16 hexadecimal digits, the same length as the CPUID form.
    return QString::fromLatin1(
        QCryptographicHash::hash(description, QCryptographicHash::Md5).left(8).toHex().toUpper());
}
#endif

} // namespace

QString HardWareManage::getMachineCode()
{
    QString text = exeScript();
    if (!text.contains(QLatin1String("CpuID")))
        text = getCpuID() + QLatin1Char(' ') + getTimeStamp();
    if (text.isEmpty())
        return QString();
    const QByteArray bytes = QTextCodec::codecForLocale()->fromUnicode(text);
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QString HardWareManage::exeScript()
{
    const QString cpu = getCpuID();
    const QString machine = machineId();
    if (cpu.isEmpty() || machine.isEmpty())
        return QString();
    return QStringLiteral("CpuID %1\r\nMachineID %2\r\n").arg(cpu, machine);
}

QString HardWareManage::getCpuID()
{
#if defined(__i386__) || defined(__x86_64__)
    unsigned int eax = 0;
    unsigned int ebx = 0;
    unsigned int ecx = 0;
    unsigned int edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return QString();
    // Each register is padded to eight digits, so EDX 0xBFEBFBFF and EAX 0x306C3 give
    // BFEBFBFF000306C3.
    return QStringLiteral("%1%2")
        .arg(edx, 8, 16, QLatin1Char('0'))
        .arg(eax, 8, 16, QLatin1Char('0'))
        .toUpper();
#else
    return cpuInfoSignature();
#endif
}

QString HardWareManage::getTimeStamp()
{
    QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss zzz "));
    for (int i = 0; i < 6; ++i)
        stamp += QString::number(QRandomGenerator::global()->bounded(9));
    return stamp;
}

QString HardWareManage::getMAC()
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    // Only the first interface in the list is looked at, whatever its kind or address.
    return interfaces.isEmpty() ? QString() : interfaces.first().hardwareAddress();
}
