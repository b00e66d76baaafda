// Qt's own menus and dialogs in the interface language: a text field's edit menu and the file dialog of Export and
// "Save as File" follow the language as it changes, key names stay the program's own, and a system without Qt's
// translations keeps them in English without harm.

#include "QtTranslations.h"
#include "KeyNameTranslator.h"
#include "Localization.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The translators installed as the program installs them, and the language put back at the end.
class InstalledTranslations
{
public:
    explicit InstalledTranslations(const QString &folder = QtTranslations::systemFolder()) : m_qt(folder)
    {
        QCoreApplication::installTranslator(&m_keyNames);
        QCoreApplication::installTranslator(&m_qt);
    }
    ~InstalledTranslations()
    {
        QCoreApplication::removeTranslator(&m_qt);
        QCoreApplication::removeTranslator(&m_keyNames);
        setCurrentInterfaceLanguage(QStringLiteral("en"));
    }
    const QtTranslations &qt() const { return m_qt; }

private:
    KeyNameTranslator m_keyNames;
    QtTranslations m_qt;
};

// The entries of a line edit's standard context menu, each title with its key after a tab, separators left out.
QStringList editMenuEntries()
{
    QLineEdit field;
    const std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    QStringList entries;
    for (const QAction *action : menu->actions()) {
        if (!action->isSeparator())
            entries.append(action->text());
    }
    return entries;
}

} // namespace

TEST(QtTranslations, QtsOwnMenusAndDialogsFollowTheInterfaceLanguage)
{
    const InstalledTranslations translations;
    const struct
    {
        const char *language;
        QStringList editMenu;
        const char16_t *lookIn;
        const char16_t *fileName;
        const char16_t *save;
        const char16_t *cancel;
    } cases[] = {
        {"de",
            {u"&Rückgängig\tStrg+Z"_qs, u"Wieder&herstellen\tStrg+Y"_qs, u"&Ausschneiden\tStrg+X"_qs,
                u"&Kopieren\tStrg+C"_qs, u"Einf&ügen\tStrg+V"_qs, u"Löschen"_qs, u"Alles auswählen\tStrg+A"_qs},
            u"Suchen in:", u"Datei&name:", u"S&peichern", u"Abbrechen"},
        // Qt's Spanish writes "Control+Z"; the keys are written as the program's menus write them.
        {"es",
            {u"&Deshacer\tCtrl+Z"_qs, u"&Rehacer\tCtrl+Y"_qs, u"Cor&tar\tCtrl+X"_qs, u"&Copiar\tCtrl+C"_qs,
                u"&Pegar\tCtrl+V"_qs, u"Borrar"_qs, u"Seleccionar todo\tCtrl+A"_qs},
            u"Ver en:", u"&Nombre de fichero:", u"&Guardar", u"Cancelar"},
        {"ja",
            {u"元に戻す(&U)\tCtrl+Z"_qs, u"やり直す(&R)\tCtrl+Y"_qs, u"切り取り(&T)\tCtrl+X"_qs,
                u"コピー(&C)\tCtrl+C"_qs, u"貼り付け(&P)\tCtrl+V"_qs, u"削除"_qs, u"すべてを選択\tCtrl+A"_qs},
            u"アドレス:", u"ファイル名(&N):", u"保存(&S)", u"キャンセル"},
        // Back to English when the language changes back, at once.
        {"en",
            {u"&Undo\tCtrl+Z"_qs, u"&Redo\tCtrl+Y"_qs, u"Cu&t\tCtrl+X"_qs, u"&Copy\tCtrl+C"_qs, u"&Paste\tCtrl+V"_qs,
                u"Delete"_qs, u"Select All\tCtrl+A"_qs},
            u"Look in:", u"File &name:", u"&Save", u"Cancel"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        setCurrentInterfaceLanguage(QString::fromLatin1(c.language));
        EXPECT_EQ(editMenuEntries(), c.editMenu);
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        EXPECT_EQ(dialog.labelText(QFileDialog::LookIn), QString::fromUtf16(c.lookIn));
        EXPECT_EQ(dialog.labelText(QFileDialog::FileName), QString::fromUtf16(c.fileName));
        EXPECT_EQ(dialog.labelText(QFileDialog::Accept), QString::fromUtf16(c.save));
        EXPECT_EQ(dialog.labelText(QFileDialog::Reject), QString::fromUtf16(c.cancel));
    }
}

// Every interface language finds its translation of Qt ("zh-Hans" Qt's zh_CN, "en-GB" Qt's en), and Qt's names of
// keys never replace the program's: Qt's Japanese misspells Backspace.
TEST(QtTranslations, EveryLanguageHasQtsTextsAndKeepsTheProgramsKeyNames)
{
    const InstalledTranslations translations;
    for (const QString &language : supportedInterfaceLanguages()) {
        SCOPED_TRACE(language.toStdString());
        EXPECT_TRUE(translations.qt().hasLanguage(language))
            << "no translation of Qt in " << QtTranslations::systemFolder().toStdString();
        setCurrentInterfaceLanguage(language);
        EXPECT_EQ(QKeySequence(Qt::CTRL | Qt::Key_Backspace).toString(QKeySequence::NativeText),
            localized(u"Key: Ctrl"_qs) + u'+' + localized(u"Key: Backspace"_qs));
    }
    setCurrentInterfaceLanguage(u"ja"_qs);
    EXPECT_EQ(QKeySequence(Qt::CTRL | Qt::Key_Backspace).toString(QKeySequence::NativeText), u"Ctrl+Backspace"_qs);
}

// Without the system's translations of Qt (a system without the package) Qt's texts stay in English.
TEST(QtTranslations, MissingTranslationsLeaveQtsTextsInEnglish)
{
    const QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    const InstalledTranslations translations(empty.path());
    setCurrentInterfaceLanguage(u"de"_qs);
    EXPECT_FALSE(translations.qt().hasLanguage(u"de"_qs));
    EXPECT_EQ(editMenuEntries().value(0), u"&Undo\tStrg+Z"_qs);
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    EXPECT_EQ(dialog.labelText(QFileDialog::LookIn), u"Look in:"_qs);
}
