#pragma once

#include <QString>
#include <QStringView>
#include <QVector>

// Up to 1000 lines of one input, without their line ends, kept in one text so that reading
// and splitting cost no allocation per line.
struct ImportChunk
{
    QString text;
    QVector<int> lineEnds;

    int lineCount() const { return lineEnds.size(); }
    QStringView line(int i) const
    {
        const int start = i > 0 ? lineEnds.at(i - 1) : 0;
        return QStringView(text).mid(start, lineEnds.at(i) - start);
    }
    void append(const QString &line)
    {
        text += line;
        lineEnds.append(text.size());
    }
};
