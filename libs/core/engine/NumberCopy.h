#pragma once

#include "kovcore_global.h"

#include <QThread>

class NumberListModel;

// Joins the numbers of a NumberListModel into one text for the clipboard, in its own thread:
// one number a line in display order, every line ended by "\r\n" (an empty model gives an
// empty text).
//
// Construct with the model, connect, then start(). The run rebuilds the model's position map
// and otherwise only reads it, without a lock, so the caller leaves the model alone until
// numberCopyed(). The text is held whole in memory: the pages copy at most a few million
// numbers. Destroying a running copy waits for it.
class KOVCORE_EXPORT NumberCopy : public QThread
{
    Q_OBJECT

public:
    // source must not be null.
    explicit NumberCopy(NumberListModel *source);
    ~NumberCopy() override;

signals:
    void progressMaxUpdated(int max);
    void progressUpdated(int i);
    void numberCopyed(const QString &content);

protected:
    void run() override;

private:
    NumberListModel *m_source;
};
