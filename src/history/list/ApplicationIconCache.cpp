#include "ApplicationIconCache.h"

#include "DesktopEntries.h"

#include <QFileInfo>
#include <QIcon>

#include <cmath>

namespace {

QImage themeIcon(const QString &iconName, int pixelSize)
{
    if (iconName.isEmpty())
        return QImage();
    const QIcon icon = QFileInfo(iconName).isAbsolute() ? QIcon(iconName) : QIcon::fromTheme(iconName);
    if (icon.isNull())
        return QImage();
    // Exactly the pixels asked for: the size is already in device pixels.
    return icon.pixmap(QSize(pixelSize, pixelSize), 1.0).toImage();
}

} // namespace

ApplicationIconCache &ApplicationIconCache::shared()
{
    static ApplicationIconCache cache(&ApplicationIconCache::lookUpApplicationIcon);
    return cache;
}

ApplicationIconCache::ApplicationIconCache(LookUp lookUp) : m_lookUp(std::move(lookUp)) { }

namespace {

QString shortNumber(qreal value)
{
    QString text = QString::number(value, 'f', 6);
    while (text.endsWith(QLatin1Char('0')) && !text.endsWith(QLatin1String(".0")))
        text.chop(1);
    return text;
}

} // namespace

QString ApplicationIconCache::cacheKey(const std::optional<QString> &bundleIdentifier,
    const std::optional<QString> &name, qreal pointSize, qreal devicePixelRatio)
{
    QString key
        = (bundleIdentifier ? *bundleIdentifier : name.value_or(QString())) + QLatin1Char('|') + shortNumber(pointSize);
    if (devicePixelRatio != 1.0)
        key += QLatin1Char('@') + shortNumber(devicePixelRatio);
    return key;
}

std::optional<QImage> ApplicationIconCache::cachedApplicationIcon(const std::optional<QString> &bundleIdentifier,
    const std::optional<QString> &name, qreal pointSize, qreal devicePixelRatio)
{
    if (!bundleIdentifier && !name)
        return std::nullopt;
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const QString key = cacheKey(bundleIdentifier, name, pointSize, ratio);
    if (const auto found = m_icons.constFind(key); found != m_icons.constEnd())
        return *found;
    const int pixels = qMax(1, int(std::ceil(pointSize * ratio)));
    QImage icon = m_lookUp(bundleIdentifier, name, pixels);
    if (!icon.isNull() && icon.size() != QSize(pixels, pixels))
        icon = icon.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    icon.setDevicePixelRatio(ratio);
    m_icons.insert(key, icon);
    return icon;
}

QImage ApplicationIconCache::lookUpApplicationIcon(
    const std::optional<QString> &bundleIdentifier, const std::optional<QString> &name, int pixelSize)
{
    static DesktopEntries entries;
    if (bundleIdentifier && !bundleIdentifier->isEmpty()) {
        if (const auto entry = entries.entry(*bundleIdentifier)) {
            if (QImage icon = themeIcon(entry->icon, pixelSize); !icon.isNull())
                return icon;
        }
    }
    if (name && !name->isEmpty()) {
        WindowIdentity window;
        window.instanceName = *name;
        window.className = *name;
        if (const auto entry = entries.match(window)) {
            if (QImage icon = themeIcon(entry->icon, pixelSize); !icon.isNull())
                return icon;
        }
    }
    QImage generic = themeIcon(QStringLiteral("application-x-executable"), pixelSize);
    if (generic.isNull())
        generic = themeIcon(QStringLiteral("applications-other"), pixelSize);
    return generic;
}
