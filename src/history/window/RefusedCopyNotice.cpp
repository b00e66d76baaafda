#include "RefusedCopyNotice.h"

#include "KeyboardToolButton.h"
#include "Localization.h"
#include "Symbols.h"
#include "WindowColors.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace {

constexpr int iconSize = 16;

} // namespace

RefusedCopyNotice::RefusedCopyNotice(QWidget *parent, Lines lines)
    : QWidget(parent)
    , m_icon(new QLabel(this))
    , m_label(new QLabel(this))
    , m_close(new KeyboardToolButton(this))
    , m_lines(lines)
{
    auto *layout = new QHBoxLayout(this);
    if (m_lines == Lines::one) {
        setFixedHeight(height);
        layout->setContentsMargins(12, 0, 6, 1);
    } else {
        // The lines keep the one line's margins: a single line is as tall as the refused copy's.
        setMinimumHeight(height);
        layout->setContentsMargins(12, 4, 6, 5);
    }
    layout->setSpacing(8);
    m_icon->setFixedSize(iconSize, iconSize);
    QFont font = m_label->font();
    font.setPixelSize(12);
    m_label->setFont(font);
    m_label->setTextFormat(Qt::PlainText);
    if (m_lines == Lines::one) {
        m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    } else {
        m_label->setWordWrap(true);
        m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::MinimumExpanding);
    }
    m_close->setAutoRaise(true);
    m_close->setFixedSize(22, 22);
    m_close->setIconSize(QSize(14, 14));
    connect(m_close, &QToolButton::clicked, this, [this] {
        if (onDismiss)
            onDismiss();
    });
    layout->addWidget(m_icon);
    layout->addWidget(m_label, 1);
    layout->addWidget(m_close);
    if (m_lines == Lines::wrapped) {
        // Beside the first line: the icon's and the button's centres on the line's.
        layout->setAlignment(m_icon, Qt::AlignTop);
        layout->setAlignment(m_close, Qt::AlignTop);
        m_icon->setFixedSize(iconSize, m_close->height());
        m_label->setContentsMargins(0, 4, 0, 4);
    }
    refreshLook();
    hide();
}

void RefusedCopyNotice::setNotice(const std::optional<QString> &text)
{
    m_text = text.value_or(QString());
    if (m_lines == Lines::one)
        m_label->setToolTip(m_text);
    m_label->setAccessibleName(m_text);
    const QString dismiss = localized(QStringLiteral("Dismiss"));
    m_close->setToolTip(dismiss);
    m_close->setAccessibleName(dismiss);
    elide();
    setVisible(text.has_value());
}

QString RefusedCopyNotice::text() const
{
    return m_text;
}

void RefusedCopyNotice::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const bool dark = WindowColors::isDark(palette());
    painter.fillRect(rect(), dark ? QColor(255, 214, 10, 28) : QColor(255, 204, 0, 40));
    painter.fillRect(QRect(0, rect().bottom(), width(), 1), dark ? QColor(255, 255, 255, 26) : QColor(0, 0, 0, 26));
}

void RefusedCopyNotice::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        refreshLook();
}

void RefusedCopyNotice::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    elide();
}

void RefusedCopyNotice::refreshLook()
{
    const bool dark = WindowColors::isDark(palette());
    const QColor warning = dark ? QColor(255, 214, 10) : QColor(196, 140, 0);
    m_icon->setPixmap(
        Symbols::tintedPixmap(QStringLiteral("exclamationmark.triangle"), iconSize, warning, devicePixelRatioF()));
    QPalette labelPalette = m_label->palette();
    labelPalette.setColor(QPalette::WindowText, WindowColors::label(palette()));
    m_label->setPalette(labelPalette);
    m_close->setIcon(QIcon(Symbols::tintedPixmap(
        QStringLiteral("xmark"), 14, WindowColors::secondaryLabel(palette()), devicePixelRatioF())));
    update();
}

void RefusedCopyNotice::elide()
{
    if (m_lines == Lines::wrapped) {
        m_label->setText(m_text);
        return;
    }
    m_label->setText(QFontMetrics(m_label->font()).elidedText(m_text, Qt::ElideRight, std::max(0, m_label->width())));
}
