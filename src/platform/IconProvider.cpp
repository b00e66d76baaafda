#include "IconProvider.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>
#include <QPixmap>

QImage DesktopIconProvider::fileIcon(const QString &path, int pixelSize) const
{
    return fileIcon(fileIconSource(path), pixelSize);
}

IconProvider::FileIconSource DesktopIconProvider::fileIconSource(const QString &path) const
{
    const QFileInfo info(path);
    FileIconSource source {path, {}, {}, info.isFile(), info.isDir()};
    if (!source.isDirectory) {
        const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
        source.iconName = type.iconName();
        source.genericIconName = type.genericIconName();
    }
    return source;
}

QImage DesktopIconProvider::fileIcon(const FileIconSource &source, int pixelSize) const
{
    const QSize size(qMax(1, pixelSize), qMax(1, pixelSize));

    QIcon icon;
    if (!source.isDirectory) {
        icon = QIcon::fromTheme(source.iconName);
        if (icon.isNull())
            icon = QIcon::fromTheme(source.genericIconName);
    }
    if (icon.isNull() && (source.isDirectory || source.isFile))
        icon = QFileIconProvider().icon(source.isDirectory ? QFileIconProvider::Folder : QFileIconProvider::File);

    QImage image;
    if (!icon.isNull())
        image = icon.pixmap(size, 1.0).toImage();
    if (image.isNull()) {
        // No theme and no style icon: a plain sheet keeps the caller's layout intact.
        image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(0xE0, 0xE0, 0xE0));
    }
    if (image.size() != size)
        image = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}
