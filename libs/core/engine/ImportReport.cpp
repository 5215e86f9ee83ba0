/*
 * Gathers what an import did with its files and words it for the user. addFile() and append() add
 * to the count of numbers and put each path in the unread list or the list of files without
 * numbers. message() writes the count followed by both lists.
 */
#include "ImportReport.h"

#include <QDir>

namespace {

// Files named in a group of the message; a box of hundreds of lines would not fit a screen.
constexpr int kNamedFiles = 20;

void appendGroup(QString &text, const QString &heading, const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    text += QLatin1Char('\n') + heading;
    // With 25 paths, 20 are listed and a last line counts the other 5.
    for (int i = 0; i < paths.size() && i < kNamedFiles; ++i)
        text += QLatin1Char('\n') + QDir::toNativeSeparators(paths.at(i));
    if (paths.size() > kNamedFiles)
        text += QStringLiteral("\n……另有%1个文件").arg(paths.size() - kNamedFiles);
}

} // namespace

void ImportReport::addFile(const QString &path, qint64 numbers, bool read)
{
    m_numbers += numbers;
    // An unread file is listed only as unread, even if it gave no numbers.
    if (!read)
        m_unread.append(path);
    else if (numbers == 0)
        m_withoutNumbers.append(path);
}

void ImportReport::append(const ImportReport &other)
{
    m_numbers += other.m_numbers;
    m_unread += other.m_unread;
    m_withoutNumbers += other.m_withoutNumbers;
}

QString ImportReport::message() const
{
    if (m_unread.isEmpty() && m_withoutNumbers.isEmpty())
        return QString();
    QString text = QStringLiteral("共导入号码%1个。").arg(m_numbers);
    appendGroup(text, QStringLiteral("以下文件无法读取："), m_unread);
    appendGroup(text, QStringLiteral("以下文件中没有号码："), m_withoutNumbers);
    return text;
}
