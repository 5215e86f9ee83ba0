#pragma once

#include <QLabel>
#include <QList>
#include <QPoint>

// The captcha of the sign-in and registration dialogs: a four-digit code (its text) over
// five noise lines. Every resize draws a new code, so the code the user sees is the current one.
class XValidateLabel : public QLabel
{
    Q_OBJECT

public:
    explicit XValidateLabel(QWidget *parent = nullptr);
    ~XValidateLabel() override;

    void generateCode();
    // New line end points, each at least 5 pixels inside the label; none on a label
    // narrower or lower than 11 pixels.
    void generateNoise();

    QList<QPoint> startPoints() const { return m_startPoints; }
    QList<QPoint> endPoints() const { return m_endPoints; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<QPoint> m_startPoints;
    QList<QPoint> m_endPoints;
};
