#include "ApplicationIcons.h"

#include "DesktopEntries.h"
#include "Symbols.h"

#include <QApplication>
#include <QFileInfo>
#include <QPalette>
#include <QStandardPaths>

namespace {

// The theme's generic application icon; on platforms that search no theme, the installed Adwaita theme's files.
QIcon genericApplicationIcon()
{
    const QString name = QStringLiteral("application-x-executable");
    Symbols::useInstalledThemeAsFallback();
    if (const QIcon themed = QIcon::fromTheme(name); !themed.isNull())
        return themed;
    static const QIcon installed = [&] {
        QIcon icon;
        QStringList roots = QIcon::themeSearchPaths();
        for (const QString &data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
            roots.append(data + QStringLiteral("/icons"));
        for (const QString &root : roots) {
            for (const int size : {16, 22, 24, 32, 48, 64, 256}) {
                const QString file = QStringLiteral("%1/Adwaita/%2x%2/mimetypes/%3.png").arg(root).arg(size).arg(name);
                if (QFileInfo::exists(file))
                    icon.addFile(file, QSize(size, size));
            }
            if (!icon.isNull())
                break;
        }
        return icon;
    }();
    return installed;
}

} // namespace

QIcon ApplicationIcons::pasteTargetIcon(const std::optional<RunningApplication> &application, int size)
{
    QIcon icon;
    if (application && !application->iconName.isEmpty())
        icon = QFileInfo(application->iconName).isAbsolute() ? QIcon(application->iconName)
                                                             : QIcon::fromTheme(application->iconName);
    if (icon.isNull())
        icon = genericApplicationIcon();
    if (icon.isNull()) // a theme without it: the application symbol, in the text's colour
        return QIcon(Symbols::tintedPixmap(QStringLiteral("app"), size,
            QApplication::palette().color(QPalette::WindowText), qApp ? qApp->devicePixelRatio() : 1.0));
    return QIcon(icon.pixmap(size, size));
}

QPixmap ApplicationIcons::pixmapAt(const QIcon &icon, int size, qreal devicePixelRatio)
{
    if (icon.isNull() || size <= 0)
        return QPixmap();
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const int pixels = qMax(1, qRound(size * ratio));
    QPixmap pixmap = icon.pixmap(QSize(pixels, pixels), 1.0);
    if (!pixmap.isNull() && pixmap.size() != QSize(pixels, pixels))
        pixmap = pixmap.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

QIcon ApplicationIcons::sourceApplicationIcon(const std::optional<QString> &desktopEntryPath)
{
    if (desktopEntryPath) {
        if (const auto entry = DesktopEntries::read(*desktopEntryPath); entry && !entry->icon.isEmpty()) {
            const QIcon icon = QFileInfo(entry->icon).isAbsolute() ? QIcon(entry->icon) : QIcon::fromTheme(entry->icon);
            if (!icon.isNull())
                return QIcon(icon.pixmap(16, 16));
        }
    }
    const QIcon symbol = Symbols::themeIcon(QStringLiteral("app.dashed"));
    if (!symbol.isNull())
        return QIcon(symbol.pixmap(16, 16));
    return QIcon::fromTheme(QStringLiteral("application-x-executable"));
}
