// Qt's own dates, numbers and sizes in the interface language: the locale each language stands for, and the file
// dialog's list of files, which Qt writes in the system's locale unless told otherwise.

#include "InterfaceLocale.h"
#include "TestSupport.h"

#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

TEST(InterfaceLocale, EachLanguageKeepsTheSystemsRegionWhereTheSystemSpeaksIt)
{
    const struct
    {
        const char *language;
        const char *system;
        const char *expected;
    } cases[] = {
        {"de", "de_AT", "de_AT"},
        {"de", "C", "de_DE"},
        {"de", "fr_FR", "de_DE"},
        {"en", "en_GB", "en_GB"},
        {"en", "C", "en_US"},
        {"en-GB", "en_US", "en_GB"},
        {"en-GB", "en_GB", "en_GB"},
        {"pt-BR", "pt_PT", "pt_BR"},
        {"es", "es_MX", "es_MX"},
        {"ja", "C", "ja_JP"},
        {"zh-Hans", "zh_CN", "zh_CN"},
        {"zh-Hans", "zh_TW", "zh_CN"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.language) + " on " + c.system);
        EXPECT_EQ(InterfaceLocale::forLanguage(QString::fromLatin1(c.language), QLocale(QString::fromLatin1(c.system)))
                      .name(),
            QString::fromLatin1(c.expected));
    }
}

// The list of Qt's file dialog writes a file's date and size as the interface language does, and follows a change of
// the language; a folder still has no size.
TEST(InterfaceLocale, TheFileDialogListsDatesAndSizesInTheInterfaceLanguage)
{
    const QLocale before;
    const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile file(folder.filePath(u"export.txt"_qs));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(150000, 'x'));
    file.close();
    const QFileInfo info(file.fileName());
    QDir(folder.path()).mkdir(u"archive"_qs);

    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    InterfaceLocale::followInFileDialog(dialog);
    dialog.setDirectory(folder.path());
    auto *list = dialog.findChild<QTreeView *>(u"treeView"_qs);
    ASSERT_NE(list, nullptr);
    const auto row = [&](const QString &name) -> std::optional<int> {
        const QAbstractItemModel &shown = *list->model();
        for (int index = 0; index < shown.rowCount(list->rootIndex()); ++index) {
            if (shown.index(index, 0, list->rootIndex()).data().toString() == name)
                return index;
        }
        return std::nullopt;
    };
    ASSERT_TRUE(waitUntil([&] { return row(u"export.txt"_qs) && row(u"archive"_qs); }));
    const auto cell = [&](const QString &name, int column) {
        return list->model()->index(*row(name), column, list->rootIndex()).data().toString();
    };

    for (const char *language : {"de", "ja", "en-GB"}) {
        SCOPED_TRACE(language);
        InterfaceLocale::apply(QString::fromLatin1(language));
        const QLocale locale = InterfaceLocale::forLanguage(QString::fromLatin1(language));
        EXPECT_EQ(QLocale(), locale);
        EXPECT_EQ(cell(u"export.txt"_qs, 1), locale.formattedDataSize(info.size()));
        EXPECT_EQ(cell(u"export.txt"_qs, 3), locale.toString(info.lastModified(), QLocale::ShortFormat));
        EXPECT_TRUE(cell(u"archive"_qs, 1).isEmpty());
    }
    // German writes its own decimal comma and day before month.
    InterfaceLocale::apply(u"de"_qs);
    EXPECT_TRUE(cell(u"export.txt"_qs, 1).contains(u','));
    EXPECT_TRUE(cell(u"export.txt"_qs, 3).startsWith(info.lastModified().toString(u"dd.MM."_qs)));
}
