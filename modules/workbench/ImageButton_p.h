#pragma once

#include <QLabel>

// A label that acts as a button: a release of the left mouse button on it is a click.
class ImageButton : public QLabel
{
    Q_OBJECT

public:
    explicit ImageButton(QWidget *parent = nullptr);
    ~ImageButton() override;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};
