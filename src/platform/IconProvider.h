#pragma once

#include <QImage>
#include <QString>

// Icons of files as the desktop shows them.
class IconProvider
{
public:
    // What decides the icon of a file, as read from the file system.
    struct FileIconSource
    {
        QString path;
        QString iconName; // the theme's icon of the file's MIME type
        QString genericIconName; // the theme's icon of the MIME type's family
        bool isFile = false;
        bool isDirectory = false;
        bool operator==(const FileIconSource &) const = default;
    };

    virtual ~IconProvider() = default;

    // The icon of the file at the path (which need not exist), rendered to fit a square of the pixel size. Never
    // null.
    virtual QImage fileIcon(const QString &path, int pixelSize) const = 0;

    // The two halves of fileIcon, for callers that keep the file system away from the thread that renders: what
    // decides the file's icon, read on any thread; and the icon rendered from it, which reads no file of the
    // user's. By default the first reads nothing and the second is fileIcon.
    virtual FileIconSource fileIconSource(const QString &path) const { return {path, {}, {}, false, false}; }
    virtual QImage fileIcon(const FileIconSource &source, int pixelSize) const
    {
        return fileIcon(source.path, pixelSize);
    }
};

// The desktop's icon theme: the icon named by the file's MIME type, else its generic icon, else the style's
// file or folder icon. Rendering belongs to the GUI thread; fileIconSource may be called on any thread.
class DesktopIconProvider final : public IconProvider
{
public:
    QImage fileIcon(const QString &path, int pixelSize) const override;
    FileIconSource fileIconSource(const QString &path) const override;
    QImage fileIcon(const FileIconSource &source, int pixelSize) const override;
};
