/*
 * Tests HardWareManage against what the host itself reports. The machine code must be 32 lowercase
 * hex digits, the same from one object and from a fresh one, and equal to the MD5 hex of the
 * identity text from exeScript. That text must contain "CpuID " plus getCpuID and the contents of
 * /etc/machine-id. The CPU id's last eight hex digits are decoded as an x86 signature and checked
 * against /proc/cpuinfo.
 */
#include <core/services/HardWareManage.h>

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

class tst_HardWareManage : public QObject
{
    Q_OBJECT

private slots:
    void machineCodeIsStableHex();
    void identityNamesProcessorAndMachine();
    void cpuIdMatchesProcessor();
    void timeStampForm();
};

namespace {

// The value of a "name : value" line of the first processor in /proc/cpuinfo.
QString cpuInfo(const QString &name)
{
    // Returns an empty string when the file cannot be opened or no line carries the name, so a
    // mismatch shows up as a failed comparison rather than a crash.
    QFile file(QStringLiteral("/proc/cpuinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    for (const QString &line : QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'))) {
        // The name is the text before the first colon; section(':', 1) keeps everything after it,
        // further colons included, and the first match is from the first processor.
        if (line.section(QLatin1Char(':'), 0, 0).trimmed() == name)
            return line.section(QLatin1Char(':'), 1).trimmed();
    }
    return QString();
}

} // namespace

void tst_HardWareManage::machineCodeIsStableHex()
{
    const QString code = HardWareManage().getMachineCode();
    QVERIFY2(QRegularExpression(QStringLiteral("\\A[0-9a-f]{32}\\z")).match(code).hasMatch(),
             qPrintable(code));
    HardWareManage manage;
    // Repeated calls on one object must agree with the value from a separate temporary object.
    QCOMPARE(manage.getMachineCode(), code);
    QCOMPARE(manage.getMachineCode(), code);
}

void tst_HardWareManage::identityNamesProcessorAndMachine()
{
    QFile file(QStringLiteral("/etc/machine-id"));
    if (!file.open(QIODevice::ReadOnly))
        QSKIP("no /etc/machine-id here");
    const QString machineId = QString::fromLatin1(file.readAll()).trimmed();

    HardWareManage manage;
    const QString identity = manage.exeScript();
    QVERIFY(identity.contains(QStringLiteral("CpuID ") + manage.getCpuID()));
    QVERIFY(identity.contains(machineId));
    // The code is the hash of exactly that text, so another machine id gives another code.
    QCOMPARE(manage.getMachineCode(),
             QString::fromLatin1(QCryptographicHash::hash(identity.toUtf8(), QCryptographicHash::Md5).toHex()));
}

void tst_HardWareManage::cpuIdMatchesProcessor()
{
#if !defined(__i386__) && !defined(__x86_64__)
    QSKIP("the signature fields are those of x86 processors");
#endif
    const QString id = HardWareManage().getCpuID();
    QVERIFY2(QRegularExpression(QStringLiteral("\\A[0-9A-F]{16}\\z")).match(id).hasMatch(),
             qPrintable(id));

    // EAX, the second half, is the processor signature that /proc/cpuinfo decodes.
    const uint eax = id.right(8).toUInt(nullptr, 16);
    // Example: eax 0x000906EA gives stepping 0xA = 10, base family 6, and model 0xE + (0x9 << 4) =
    // 158.
    const uint baseFamily = (eax >> 8) & 0xF;
    const uint family = baseFamily == 0xF ? baseFamily + ((eax >> 20) & 0xFF) : baseFamily;
    uint model = (eax >> 4) & 0xF;
    // Only base families 6 and 15 add the extended model bits.
    if (baseFamily == 0x6 || baseFamily == 0xF)
        model += ((eax >> 16) & 0xF) << 4;
    QCOMPARE(QString::number(family), cpuInfo(QStringLiteral("cpu family")));
    QCOMPARE(QString::number(model), cpuInfo(QStringLiteral("model")));
    QCOMPARE(QString::number(eax & 0xF), cpuInfo(QStringLiteral("stepping")));
    // EDX, the first half, holds the feature flags: bit 0 is the floating-point unit.
    QVERIFY(id.left(8).toUInt(nullptr, 16) & 1u);
}

void tst_HardWareManage::timeStampForm()
{
    const QString stamp = HardWareManage().getTimeStamp();
    // Date, time, three millisecond digits, then six digits limited to 0–8.
    QVERIFY2(QRegularExpression(QStringLiteral("\\A\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\d{3} [0-8]{6}\\z"))
                 .match(stamp).hasMatch(),
             qPrintable(stamp));
}

QTEST_GUILESS_MAIN(tst_HardWareManage)
#include "tst_HardWareManage.moc"
