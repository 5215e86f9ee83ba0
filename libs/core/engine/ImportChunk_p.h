#pragma once

#include <QString>
#include <QStringView>
#include <QVector>

// Up to 1000 lines of one input, kept in one text so that reading and splitting cost no
// allocation per line. The text may hold the line ends too; each line is a span of it.
struct ImportChunk
{
    // The input's place in the fetch list.
    int input = 0;
    QString text;
    QVector<int> lineStarts;
    QVector<int> lineEnds;
    // The characters of the lines, line ends not counted.
    int characters = 0;

    int lineCount() const { return lineEnds.size(); }
    QStringView line(int i) const
    {
        return QStringView(text).mid(lineStarts.at(i), lineEnds.at(i) - lineStarts.at(i));
    }
    void append(QStringView line)
    {
        addLine(text.size(), text.size() + line.size());
        text += line;
    }
    // A line that text holds from start to end.
    void addLine(int start, int end)
    {
        lineStarts.append(start);
        lineEnds.append(end);
        characters += end - start;
    }
};
