/*
 * Draws every frame once, in the constructor, and keeps the pixmaps. A timer advances the frame
 * index in a loop and asks for a repaint; it runs only while the widget is shown. Each paint
 * centres the current frame in the widget, whatever the widget's size.
 */
#include "platform/WaitSpinner.h"

#include <QPainter>
#include <QtMath>

WaitSpinner::WaitSpinner(QWidget *parent) : QWidget(parent)
{
    // The picture takes no input.
    setEnabled(false);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    for (int i = 0; i < FrameCount; ++i)
        m_frames.append(RenderFrame(i));
    m_timer.setInterval(FrameMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_frame = (m_frame + 1) % FrameCount;
        update();
    });
}

QPixmap WaitSpinner::RenderFrame(int frame)
{
    QPixmap pixmap(FrameSize, FrameSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(FrameSize / 2.0, FrameSize / 2.0);
    // Eight dots on a ring; the head dot is darkest and the tail fades.
    for (int i = 0; i < FrameCount; ++i) {
        // Age counts the steps since the head passed dot i. For frame 2: dot 2 has age 0 (shade
        // 40, radius 3.6), dot 1 has age 1, and dot 3 has age 7 (shade 215, radius 1.85).
        const int age = (frame - i + FrameCount) % FrameCount;
        const int shade = 40 + age * 25;
        const double angle = i * 2.0 * M_PI / FrameCount - M_PI / 2.0;
        const QPointF centre(11.0 * qCos(angle), 11.0 * qSin(angle));
        const double radius = 3.6 - age * 0.25;
        p.setPen(Qt::NoPen);
        // The green and blue channels are capped at 255; with age at most 7, red never exceeds
        // 215.
        p.setBrush(QColor(shade, shade + 10 > 255 ? 255 : shade + 10, qMin(255, shade + 40)));
        p.drawEllipse(centre, radius, radius);
    }
    return pixmap;
}

void WaitSpinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPixmap &pm = m_frames.at(m_frame);
    p.drawPixmap((width() - pm.width()) / 2, (height() - pm.height()) / 2, pm);
}

void WaitSpinner::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    m_timer.start();
}

void WaitSpinner::hideEvent(QHideEvent *e)
{
    m_timer.stop();
    QWidget::hideEvent(e);
}
