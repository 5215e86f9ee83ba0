/*
 * Checks that two client libraries loaded into one process each carry their own copy of the shared
 * reply classes, kept apart by namespace. One test feeds the same reply text to the numchk and
 * probe classes and expects equal results from both, while the two types stay distinct at compile
 * time and under RTTI. Another resolves each namespaced constructor through the dynamic linker and
 * checks which shared object defines it. It also checks that no unnamespaced copy is exported. A
 * last test checks the form of the probe library's debug line.
 */
#include <numchk-client/RespChangePass.h>
#include <numchk-client/RespPackMerge.h>
#include <probe-client/ProbeLink.h>
#include <probe-client/RespChangePass.h>
#include <probe-client/RespPackMerge.h>

#include <QFileInfo>
#include <QtTest>

#include <dlfcn.h>

#include <typeinfo>

namespace {

// The library that defines the exported symbol, by file name; "" when no loaded one does.
QString definingLibrary(const char *mangledName)
{
    // RTLD_DEFAULT searches the process's global scope in load order, so the address is that of
    // the first definition found, or null when no loaded object exports the name.
    void *address = dlsym(RTLD_DEFAULT, mangledName);
    Dl_info info;
    // dladdr maps the address back to the object that holds it; a failed lookup or a missing path
    // gives an empty string.
    if (!address || !dladdr(address, &info) || !info.dli_fname)
        return QString();
    // Only the file name is kept, so the expected names do not depend on where the libraries were
    // built.
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName();
}

} // namespace

// The shared reply classes built into two client libraries of one process: each client keeps
// its own class, and neither takes the other's place.
class tst_TwoClients : public QObject
{
    Q_OBJECT

private slots:
    void eachClientReadsWithItsOwnClass_data();
    void eachClientReadsWithItsOwnClass();
    void eachClassLivesInItsOwnLibrary_data();
    void eachClassLivesInItsOwnLibrary();
    void debugLineKeepsTheSystemForm();
};

void tst_TwoClients::eachClientReadsWithItsOwnClass_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("fileHash");

    QTest::newRow("merged") << R"({"rtnCode":1,"rtnMemo":"成功","fileHash":"fh1"})" << 1 << "成功" << "fh1";
    // An empty text and the text ABORT each give their own negative code and memo and no file
    // hash, in both clients alike.
    QTest::newRow("failed call") << "" << -10000 << "网络连接不可用" << "";
    QTest::newRow("aborted") << "ABORT" << -10001 << "操作被系统中止或暂停" << "";
}

void tst_TwoClients::eachClientReadsWithItsOwnClass()
{
    QFETCH(QString, text);
    QFETCH(int, code);
    QFETCH(QString, memo);
    QFETCH(QString, fileHash);

    static_assert(!std::is_same<numchk::RespChangePass, probe::RespChangePass>::value, "two classes");
    // The runtime check adds that RTTI also tells the two classes apart.
    QVERIFY(typeid(numchk::RespChangePass) != typeid(probe::RespChangePass));

    const numchk::RespChangePass numchkChange(text);
    const probe::RespChangePass probeChange(text);
    QCOMPARE(numchkChange.getRtnCode(), code);
    QCOMPARE(probeChange.getRtnCode(), code);
    QCOMPARE(numchkChange.getRtnMemo(), memo);
    QCOMPARE(probeChange.getRtnMemo(), memo);

    const numchk::RespPackMerge numchkMerge(text);
    const probe::RespPackMerge probeMerge(text);
    QCOMPARE(numchkMerge.getFileHash(), fileHash);
    QCOMPARE(probeMerge.getFileHash(), fileHash);
}

void tst_TwoClients::eachClassLivesInItsOwnLibrary_data()
{
    QTest::addColumn<QByteArray>("numchkSymbol");
    QTest::addColumn<QByteArray>("probeSymbol");
    QTest::addColumn<QByteArray>("plainSymbol");

    // The constructors taking the reply text, as each library exports them.
    QTest::newRow("RespChangePass")
        << QByteArray("_ZN6numchk14RespChangePassC1E7QString")
        << QByteArray("_ZN5probe14RespChangePassC1E7QString")
        << QByteArray("_ZN14RespChangePassC1E7QString");
    QTest::newRow("RespGetUserBlance")
        << QByteArray("_ZN6numchk17RespGetUserBlanceC1E7QString")
        << QByteArray("_ZN5probe17RespGetUserBlanceC1E7QString")
        << QByteArray("_ZN17RespGetUserBlanceC1E7QString");
    QTest::newRow("RespPackMerge")
        << QByteArray("_ZN6numchk13RespPackMergeC1E7QString")
        << QByteArray("_ZN5probe13RespPackMergeC1E7QString")
        << QByteArray("_ZN13RespPackMergeC1E7QString");
    QTest::newRow("RespPackTran")
        << QByteArray("_ZN6numchk12RespPackTranC1E7QString")
        << QByteArray("_ZN5probe12RespPackTranC1E7QString")
        << QByteArray("_ZN12RespPackTranC1E7QString");
}

void tst_TwoClients::eachClassLivesInItsOwnLibrary()
{
    QFETCH(QByteArray, numchkSymbol);
    QFETCH(QByteArray, probeSymbol);
    QFETCH(QByteArray, plainSymbol);

    // This passes only when both libraries are loaded in the process and each exports its own
    // constructor.
    QCOMPARE(definingLibrary(numchkSymbol.constData()), QString("libNumChkLink.so"));
    QCOMPARE(definingLibrary(probeSymbol.constData()), QString("libProbeLink.so"));
    // Distinct addresses show that neither name resolves to the other library's code.
    QVERIFY(dlsym(RTLD_DEFAULT, numchkSymbol.constData()) != dlsym(RTLD_DEFAULT, probeSymbol.constData()));
    // No library exports a class of the shared code outside its own namespace.
    QCOMPARE(definingLibrary(plainSymbol.constData()), QString());
}

// The probe client links nothing of the system but kovbase for its debug line.
void tst_TwoClients::debugLineKeepsTheSystemForm()
{
    // The message must arrive and is swallowed: a quoted date and time, a space, then the text,
    // with nothing around it.
    QTest::ignoreMessage(QtDebugMsg,
                         QRegularExpression(R"(^"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d" 探针 probe$)"));
    probe::ProbeLink::writeDebugLine("探针 probe");
}

QTEST_APPLESS_MAIN(tst_TwoClients)
#include "tst_TwoClients.moc"
