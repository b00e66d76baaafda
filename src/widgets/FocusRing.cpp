#include "FocusRing.h"

#include "WindowColors.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace {

// Paints the ring of its parent while the parent has the focus; lies over the parent and lets every input through.
class FocusRingOverlay final : public QWidget
{
public:
    FocusRingOverlay(QWidget &control, qreal radius) : QWidget(&control), m_control(control), m_radius(radius)
    {
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(control.rect());
        control.installEventFilter(this);
        setVisible(control.hasFocus());
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_control) {
            switch (event->type()) {
            case QEvent::Resize:
                setGeometry(m_control.rect());
                break;
            case QEvent::FocusIn:
            case QEvent::FocusOut:
                setVisible(m_control.hasFocus());
                raise();
                break;
            default:
                break;
            }
        }
        return false;
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        FocusRing::paint(painter, QRectF(rect()), m_control.palette(), m_radius);
    }

private:
    QWidget &m_control;
    qreal m_radius;
};

} // namespace

void FocusRing::paint(QPainter &painter, const QRectF &bounds, const QPalette &palette, qreal radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(WindowColors::blue(palette), width));
    painter.setBrush(Qt::NoBrush);
    const QRectF ring = bounds.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    if (radius < 0)
        painter.drawEllipse(ring);
    else
        painter.drawRoundedRect(ring, std::max<qreal>(0, radius - width / 2), std::max<qreal>(0, radius - width / 2));
    painter.restore();
}

QWidget *FocusRing::attach(QWidget &control, qreal radius)
{
    return new FocusRingOverlay(control, radius);
}
