#include "InterfaceLocale.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>

namespace {

// The file system model's columns that it writes in the system's locale.
constexpr int sizeColumn = 1;
constexpr int dateColumn = 3;

// Passes the file dialog's model through, with the sizes and dates written again in the default locale.
class LocalizedFileColumns final : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        QVariant value = QIdentityProxyModel::data(index, role);
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || !files || (index.column() != sizeColumn && index.column() != dateColumn)
            || value.toString().isEmpty())
            return value;
        // A folder has no size, and the model says so with an empty text (kept above).
        const QFileInfo info = files->fileInfo(mapToSource(index));
        const QLocale locale;
        if (index.column() == sizeColumn)
            return locale.formattedDataSize(info.size());
        return locale.toString(info.lastModified(), QLocale::ShortFormat);
    }
};

} // namespace

QLocale InterfaceLocale::forLanguage(const QString &code, const QLocale &system)
{
    const QLocale language(code);
    if (system.language() == language.language() && system.script() == language.script()
        && (code.size() <= 2 || system.territory() == language.territory()))
        return system;
    return language;
}

void InterfaceLocale::apply(const QString &code)
{
    const QLocale locale = forLanguage(code);
    if (QLocale() != locale)
        QLocale::setDefault(locale);
}

void InterfaceLocale::followInFileDialog(QFileDialog &dialog)
{
    dialog.setProxyModel(new LocalizedFileColumns(&dialog));
}
