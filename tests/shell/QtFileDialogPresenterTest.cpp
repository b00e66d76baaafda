// Qt's save dialog as the export shows it, with an archive of the offered name already there.

#include "QtFileDialogPresenter.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QFileDialog *shownFileDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QFileDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

} // namespace

// An archive is a folder. Its name, offered again, is chosen with Return as the place to save to (the export then asks
// before replacing it) instead of being entered, and the button says Save rather than Open.
TEST(QtFileDialogPresenter, AnArchiveOfTheOfferedNameIsChosenNotEntered)
{
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    const auto restore = qScopeGuard([&] { qputenv("HOME", oldHome); });
    qputenv("HOME", QFile::encodeName(home.path()));
    const QString archive = home.filePath(QStringLiteral("Varnisto Export.varnistoarchive"));
    ASSERT_TRUE(QDir().mkpath(archive + QStringLiteral("/assets")));

    QtFileDialogPresenter presenter;
    std::optional<std::optional<QString>> answer;
    presenter.chooseSaveLocation(nullptr,
        {QStringLiteral("Export History and Tags"), QStringLiteral("Varnisto Export.varnistoarchive"),
            QStringLiteral("Varnisto Archive (*.varnistoarchive)"), QStringLiteral("varnistoarchive"),
            QStringLiteral(".varnistoarchive")},
        [&](const std::optional<QString> &path) { answer = path; });
    ASSERT_TRUE(waitUntil([] { return shownFileDialog() != nullptr; }));
    QFileDialog &dialog = *shownFileDialog();
    QPushButton *save = dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save);
    auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(save && name);
    const auto buttonText = [save] { return save->text().remove(QLatin1Char('&')); };
    EXPECT_EQ(buttonText(), QStringLiteral("Save"));

    // Typed again, after another name.
    name->setText(QStringLiteral("Other"));
    name->setText(QStringLiteral("Varnisto Export.varnistoarchive"));
    EXPECT_EQ(buttonText(), QStringLiteral("Save"));
    EXPECT_TRUE(save->isEnabled());
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, std::optional<QString>(archive));
    EXPECT_EQ(
        QDir(archive).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({QStringLiteral("assets")}));
}
