/*
 * Reads a task's texts out of a string it shares with other tasks. A task's block holds the column
 * count, then two characters per column giving the running end of its texts, then the texts
 * themselves. repack copies only the blocks in use into a new string, and holdMuchMore weighs the
 * shared strings' capacity against those blocks.
 */
#include "TaskTexts.h"

#include <QHash>

int TaskTexts::end(int column) const
{
    // The low 16 bits come first, then the high 16 bits of the running end; column -1 gives 0, so
    // column 0 starts at the start of the text area. For example, with ends 3 and 7, the text of
    // column 1 spans 3 to 7.
    return column < 0 ? 0
                      : int(m_texts.at(m_start + 1 + 2 * column).unicode())
                            | int(m_texts.at(m_start + 2 + 2 * column).unicode()) << 16;
}

QStringRef TaskTexts::block() const
{
    if (m_texts.isEmpty())
        return QStringRef();
    const int count = m_texts.at(m_start).unicode();
    return m_texts.midRef(m_start, 1 + 2 * count + end(count - 1));
}

QStringRef TaskTexts::text(int column) const
{
    const int count = m_texts.isEmpty() ? 0 : m_texts.at(m_start).unicode();
    if (column < 0 || column >= count)
        return QStringRef();
    const int first = end(column - 1);
    return m_texts.midRef(m_start + 1 + 2 * count + first, end(column) - first);
}

bool TaskTexts::gather(const RowMapReader &rows, const QStringList &keys)
{
    for (const QString &key : keys) {
        if (ListReader::stopAsked())
            return false;
        if (!key.isEmpty())
            rows.value(key, 0);
    }
    return true;
}

void TaskTexts::repack(const QVector<TaskTexts *> &tasks)
{
    int length = 0;
    for (const TaskTexts *task : tasks)
        length += task->block().size();
    QString texts;
    texts.reserve(length);
    for (TaskTexts *task : tasks) {
        const int start = texts.size();
        texts += task->block();
        task->m_start = start;
    }
    for (TaskTexts *task : tasks)
        task->m_texts = texts;
}

bool TaskTexts::holdMuchMore(const QVector<const TaskTexts *> &tasks)
{
    qint64 used = 0;
    for (const TaskTexts *task : tasks)
        used += task->block().size();
    // For example, with 100 characters used, this is true only above 4296 held.
    return heldCharacters(tasks) > 2 * used + 4096;
}

qint64 TaskTexts::heldCharacters(const QVector<const TaskTexts *> &tasks)
{
    QHash<const QChar *, qint64> held;
    // Keyed by the data pointer, so tasks that share one string count it once.
    for (const TaskTexts *task : tasks)
        held.insert(task->m_texts.constData(), task->m_texts.capacity());
    qint64 characters = 0;
    for (const qint64 size : qAsConst(held))
        characters += size;
    return characters;
}
