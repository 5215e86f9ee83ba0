/*
 * Draws a captcha label. generateCode sets new digits as the text, draws new noise lines for the
 * current size and schedules a repaint. paintEvent draws the lines and then lets QLabel paint the
 * digits on top.
 */
#include "XValidateLabel.h"

#include "ValidateCode.h"

#include <QPainter>
#include <QRandomGenerator>

namespace {
constexpr int LineCount = 5;
constexpr int Inset = 5;
} // namespace

XValidateLabel::XValidateLabel(QWidget *parent)
    : QLabel(parent)
{
    generateCode();
    setAlignment(Qt::AlignCenter);
}

XValidateLabel::~XValidateLabel() = default;

void XValidateLabel::generateCode()
{
    setText(ValidateCode::generate());
    generateNoise();
    update();
}

void XValidateLabel::generateNoise()
{
    // Seeded from the clock in the same way as the code itself.
    QRandomGenerator generator(ValidateCode::currentSeed());
    m_startPoints.clear();
    m_endPoints.clear();
    const QRect area = geometry();
    // right minus left is the width minus one, so w is the width minus 10. On a 100-pixel label, x
    // runs from 5 to 94.
    const int w = area.right() - area.left() - 9;
    const int h = area.bottom() - area.top() - 9;
    // No lines are drawn when there is no room inside the inset; the cleared lists stay empty.
    if (w <= 0 || h <= 0)
        return;
    const auto point = [&] {
        const int x = int(generator.generate() % quint32(w)) + Inset;
        const int y = int(generator.generate() % quint32(h)) + Inset;
        return QPoint(x, y);
    };
    for (int i = 0; i < LineCount; ++i)
        m_startPoints.append(point());
    for (int i = 0; i < LineCount; ++i)
        m_endPoints.append(point());
}

void XValidateLabel::paintEvent(QPaintEvent *event)
{
    {
        // The inner scope ends this painter before the base class opens its own painter to draw
        // the text.
        QPainter painter(this);
        painter.setPen(QPen(QBrush(Qt::black, Qt::SolidPattern), 1.0, Qt::SolidLine,
                            Qt::SquareCap, Qt::BevelJoin));
        for (int i = 0; i < m_startPoints.size(); ++i)
            painter.drawLine(m_startPoints.at(i), m_endPoints.at(i));
    }
    QLabel::paintEvent(event);
}

void XValidateLabel::resizeEvent(QResizeEvent *event)
{
    // A new size needs new line points, so the code is redrawn together with them.
    generateCode();
    QLabel::resizeEvent(event);
}
