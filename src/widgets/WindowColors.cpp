#include "WindowColors.h"

#include <algorithm>
#include <cmath>

namespace WindowColors {

bool isDark(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

QColor label(const QPalette &palette)
{
    return isDark(palette) ? QColor(255, 255, 255, 217) : QColor(0, 0, 0, 217);
}

QColor secondaryLabel(const QPalette &palette)
{
    return isDark(palette) ? QColor(255, 255, 255, 140) : QColor(0, 0, 0, 128);
}

QColor secondaryText(const QPalette &palette)
{
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(isDark(palette) ? 0.55f : 0.5f);
    return color;
}

QColor textBackground(const QPalette &palette)
{
    return palette.color(QPalette::Active, QPalette::Base);
}

QColor sectionHeaderText(const QPalette &palette)
{
    return isDark(palette) ? QColor(110, 110, 110) : QColor(174, 174, 178);
}

QColor edge(const QPalette &palette)
{
    if (isDark(palette))
        return QColor::fromRgbF(0.1843f, 0.1843f, 0.1843f);
    return QColor::fromRgbF(0.898f, 0.898f, 0.898f);
}

QColor groupBackground(const QPalette &palette)
{
    return isDark(palette) ? QColor(30, 30, 30) : QColor(245, 245, 245);
}

QColor groupSeparator(const QPalette &palette)
{
    return isDark(palette) ? QColor(47, 47, 47) : QColor(0, 0, 0, 26);
}

QColor controlBackground(const QPalette &palette)
{
    return isDark(palette) ? QColor(0x1E, 0x1E, 0x1E) : QColor(Qt::white);
}

QColor red(bool dark)
{
    return dark ? QColor(255, 69, 58) : QColor(255, 59, 48);
}

QColor red(const QPalette &palette)
{
    return red(isDark(palette));
}

QColor blue(bool dark)
{
    return dark ? QColor(10, 132, 255) : QColor(0, 122, 255);
}

QColor blue(const QPalette &palette)
{
    return blue(isDark(palette));
}

double contrastRatio(const QColor &first, const QColor &second)
{
    const auto luminance = [](const QColor &colour) {
        const auto channel
            = [](double value) { return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
    };
    const double a = luminance(first);
    const double b = luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor readableFill(const QColor &fill, const QColor &text)
{
    QColor result = fill.toRgb();
    // Styles draw a button's fill as a gradient up to about half again as light as the colour given (Fusion does).
    for (int step = 0; step < 40 && contrastRatio(result.lighter(150), text) < 4.5; ++step)
        result = result.darker(105);
    return result;
}

} // namespace WindowColors
