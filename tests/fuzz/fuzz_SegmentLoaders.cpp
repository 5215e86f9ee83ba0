// The loaders that put the services' segment, dynamic-figure and recommendation files into
// the database, run on a private copy of the delivered databases.

#include "FuzzSupport.h"

#include <database/CsvColumnReader_p.h>
#include <database/KOVDataBase.h>

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

// The driver is registered once for the process and never released.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:SqlCipherDriver::registerAsQSqlite\n";
}

namespace {

QString programFolder()
{
    return FuzzSupport::scratch().filePath(QStringLiteral("bin"));
}

// The database works in the program folder, as the client does; libFuzzer reads its files
// by paths relative to where it started, between the inputs.
class InProgramFolder
{
public:
    InProgramFolder() : m_previous(QDir::currentPath()) { QDir::setCurrent(programFolder()); }
    ~InProgramFolder() { QDir::setCurrent(m_previous); }

private:
    const QString m_previous;
};

// Opens the process's connection on copies of the delivered files in the scratch folder.
void openScratchDatabase()
{
    const QString program = programFolder();
    const QString userDir = FuzzSupport::scratch().filePath(QStringLiteral("Data"));
    QDir().mkpath(program);
    QDir().mkpath(userDir);
    const auto copy = [](const QString &from, const QString &to) {
        if (!QFile::copy(from, to) || !QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner))
            std::abort();
    };
    copy(QStringLiteral(KOV_DELIVERED_DB_DIR "/sys.db"), program + QStringLiteral("/sys.db"));
    copy(QStringLiteral(KOV_DELIVERED_DB_DIR "/mseg.db"), program + QStringLiteral("/mseg.db"));
    copy(QStringLiteral(KOV_TEMPLATE_USER_DB), userDir + QStringLiteral("/user.db"));
    const InProgramFolder inProgram;
    if (!KOVDataBase::createConnection(QStringLiteral(KOV_DB_PASSWORD), userDir))
        std::abort();
    // A hundred delivered segments keep every input fast (the merge copies the file), and
    // few enough that inputs of some dozens of lines replace them; writes wait for no disk.
    QSqlQuery query(QSqlDatabase::database());
    // The connection writes its files only inside transactions.
    for (const char *sql : {"BEGIN", "delete from num.mseg where seg not like '13800%'", "COMMIT",
                            "pragma num.synchronous = off", "pragma user.synchronous = off",
                            "pragma sys.synchronous = off"}) {
        if (!query.exec(QString::fromLatin1(sql)))
            std::abort();
    }
}

QVariant scalar(const QString &sql)
{
    QSqlQuery query(QSqlDatabase::database());
    FUZZ_CHECK(query.exec(sql));
    return query.next() ? query.value(0) : QVariant();
}

int count(const QString &sql)
{
    return scalar(sql).toInt();
}

void loadBaseSegments(const QString &path, const QString &version)
{
    CsvColumnReader reader(4, CsvColumnReader::LastLineWins, CsvColumnReader::SegmentKey);
    reader.read(path);
    const int before = count(QStringLiteral("select count(*) from num.mseg"));
    // Never a file of fewer than half the installed segments.
    const bool taken = reader.rowCount() > 0 && reader.skippedLineCount() <= reader.acceptedLineCount()
                       && reader.rowCount() * 2 >= before;
    const QString versionBefore = KOVDataBase::getSegVersion();

    FUZZ_CHECK(KOVDataBase::updateBaseSegInfo(version, path) == taken);
    // The file replaces every segment, or none at all.
    const int after = count(QStringLiteral("select count(*) from num.mseg"));
    FUZZ_CHECK(after == (taken ? reader.rowCount() : before));
    FUZZ_CHECK(KOVDataBase::getSegVersion() == (taken ? version : versionBefore));
    FUZZ_CHECK(count(QStringLiteral("select count(*) from num.mseg where length(seg) <> 7 "
                                    "or seg glob '*[^0-9]*'")) == 0 || !taken);
}

void loadFigures(const QString &path, const QString &date)
{
    CsvColumnReader reader(8, CsvColumnReader::LastLineWins);
    reader.read(path);
    // A file without figures loads nothing and logs no date; any other is stored whole.
    FUZZ_CHECK(KOVDataBase::updateDynamicSegInfo(date, QStringLiteral("0999"), path) == (reader.rowCount() > 0));
    if (reader.rowCount() == 0)
        return;
    // Every segment of the file has its one row of figures, and the area its date.
    FUZZ_CHECK(count(QStringLiteral("select count(*) from SEG_DYNAMIC_tmp")) == reader.rowCount());
    FUZZ_CHECK(count(QStringLiteral("select count(*) from SEG_DYNAMIC where seg in "
                                    "(select seg from SEG_DYNAMIC_tmp)")) == reader.rowCount());
    FUZZ_CHECK(KOVDataBase::getCitySegLastCheckDate(QStringLiteral("0999")) == date);
}

void loadRecommendations(const QString &path)
{
    CsvColumnReader reader(11);
    reader.read(path);
    const int before = count(QStringLiteral("select count(*) from SEG_rec"));
    FUZZ_CHECK(KOVDataBase::updateSegRecInfo(path) == (reader.rowCount() > 0));
    // A file without records keeps the last list.
    const int after = count(QStringLiteral("select count(*) from SEG_rec"));
    FUZZ_CHECK(after == (reader.rowCount() > 0 ? reader.rowCount() : before));
}

void mergeSegments(const QString &path, const QString &version)
{
    FUZZ_CHECK(KOVDataBase::updateSegInfo(version, path, path));
    FUZZ_CHECK(scalar(QStringLiteral("select value from num2.config where name='seg_version'"))
                   .toString() == version);
}

} // namespace

// Once per process, before the first input and outside libFuzzer's limit of each input's
// time: copying and opening the databases takes seconds on a loaded machine.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::ensureApplication();
    openScratchDatabase();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const InProgramFolder inProgram;
    static int run = 0;
    const QString version = QStringLiteral("v%1").arg(++run);
    const QString path =
        FuzzSupport::writeScratchFile(QStringLiteral("input.csv"), FuzzSupport::bytes(data, size));

    loadBaseSegments(path, version);
    loadFigures(path, QStringLiteral("2026-%1").arg(run));
    loadRecommendations(path);
    mergeSegments(path, version);
    return 0;
}
