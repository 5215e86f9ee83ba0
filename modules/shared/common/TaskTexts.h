#pragma once

#include "ListReader.h"

#include <database/RowMapReader.h>

#include <QString>
#include <QStringList>
#include <QStringRef>
#include <QVarLengthArray>
#include <QVector>

// A task's texts by column, packed with those of the other tasks of its list into one string
// they share: a heavy user's list holds hundreds of thousands of tasks, and a string a text
// would cost more than the texts, and take the window longer to free than it may wait.
class TaskTexts
{
public:
    // The text of column; empty past the last.
    QStringRef text(int column) const;
    bool operator==(const TaskTexts &other) const { return block() == other.block(); }
    bool operator!=(const TaskTexts &other) const { return !(*this == other); }

    // Gathers the values of each key of rows (RowMapReader gathers a key's values at its first
    // use), a key at a time; false once the read's thread is asked to stop (ListReader::stopAsked).
    static bool gather(const RowMapReader &rows, const QStringList &keys);
    // The texts of count tasks of columns texts each, text(task, column) giving them, in one
    // string; no tasks once the read's thread is asked to stop.
    template<typename Text>
    static QVector<TaskTexts> pack(int count, int columns, Text text);
    // Gives the tasks a string of their own, so that they keep no list's alive.
    static void repack(const QVector<TaskTexts *> &tasks);
    // Whether the strings the tasks keep alive hold more than twice their own texts (a filter
    // left a few of many).
    static bool holdMuchMore(const QVector<const TaskTexts *> &tasks);
    // The characters of the strings the tasks keep alive, each string once.
    static qint64 heldCharacters(const QVector<const TaskTexts *> &tasks);

private:
    // From m_start: the count of columns and the ends of their texts (two characters each),
    // then the texts.
    int end(int column) const;
    // The task's part of m_texts.
    QStringRef block() const;

    QString m_texts;
    int m_start = 0;
};

template<typename Text>
QVector<TaskTexts> TaskTexts::pack(int count, int columns, Text text)
{
    qint64 length = 0;
    for (int task = 0; task < count; ++task) {
        if (ListReader::stopAsked(task))
            return {};
        length += 1 + 2 * columns;
        for (int column = 0; column < columns; ++column)
            length += text(task, column).size();
    }
    QString texts;
    texts.reserve(int(length));
    QVector<TaskTexts> tasks(count);
    QVarLengthArray<QString, 16> values(columns);
    for (int task = 0; task < count; ++task) {
        if (ListReader::stopAsked(task))
            return {};
        tasks[task].m_start = texts.size();
        texts += QChar(ushort(columns));
        int end = 0;
        for (int column = 0; column < columns; ++column) {
            values[column] = text(task, column);
            end += values.at(column).size();
            texts += QChar(ushort(end & 0xffff));
            texts += QChar(ushort(end >> 16));
        }
        for (const QString &value : qAsConst(values))
            texts += value;
    }
    for (TaskTexts &task : tasks)
        task.m_texts = texts;
    return tasks;
}
