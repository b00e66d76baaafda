#include "SettingsLook.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

void AppearanceUpdatingView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && onEffectiveAppearanceChange)
        onEffectiveAppearanceChange();
}

SettingsGroupView::SettingsGroupView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground, false);
}

void SettingsGroupView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(path, WindowColors::groupBackground(palette()));
}

SettingsGroupDividerView::SettingsGroupDividerView(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SettingsGroupDividerView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), WindowColors::groupSeparator(palette()));
}

BorderlessSettingsTextField::BorderlessSettingsTextField(QWidget *parent) : QLineEdit(parent)
{
    setFrame(false);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    applyPalette();
}

void BorderlessSettingsTextField::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::ApplicationPaletteChange)
        applyPalette();
}

void BorderlessSettingsTextField::applyPalette()
{
    QPalette own = QApplication::palette(this);
    own.setColor(QPalette::Base, Qt::transparent);
    setPalette(own);
}

QFont SettingsFonts::sized(int pixelSize, int weight)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    return font;
}

QFont SettingsFonts::body()
{
    return sized(13);
}

QFont SettingsFonts::caption()
{
    return sized(10);
}

QFont SettingsFonts::headline()
{
    return sized(13, QFont::Bold);
}

QIcon settingsThemeIcon(const QString &name)
{
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == u"hicolor")
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    return QIcon::fromTheme(name);
}
