// The preview's content as a screen reader meets it, in English and German: the text (read-only or being edited),
// the picture with its recognised text as the item's row tells it, and the list of a file item's paths are named.

#include "AccessibleWidgets.h"
#include "ItemPreviewPresenter.h"
#include "Localization.h"
#include "PreviewFixtures.h"

#include <QAccessible>
#include <QApplication>
#include <QListView>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace PreviewFixtures;

namespace {

// The content view the preview shows for the item.
std::unique_ptr<PreviewContentView> viewFor(const ClipboardItem &item)
{
    return std::unique_ptr<PreviewContentView>(makePreviewContentView(PreviewContent::make(item), item, offline()));
}

} // namespace

TEST(PreviewAccessibility, TheTextThePictureAndTheFilesAreNamedInTheInterfaceLanguage)
{
    AccessibleWidgets::install();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ClipboardItem picture = textItem(ClipboardKind::image, u"Invoice 42"_qs, 2);
    picture.mutableExtras().assetPath = writeImage(dir.filePath(u"shot.png"_qs), QSize(64, 40));
    ClipboardItem files = item(ClipboardKind::file, 3);
    const QStringList paths
        = {writeImage(dir.filePath(u"a.png"_qs), QSize(8, 8)), dir.filePath(u"b.txt"_qs), dir.filePath(u"c.pdf"_qs)};
    files.mutableExtras().filePaths = paths;

    const struct
    {
        const char *language;
        QString text;
        QString richText;
        QString picture;
        QString files;
    } cases[] = {
        {"en", u"Text"_qs, u"Rich Text"_qs, u"Image, 64 \u00D7 40, Recognized text: Invoice 42"_qs,
            u"Files: 3 items"_qs},
        {"de", u"Text"_qs, u"Formatierter Text"_qs, u"Bild, 64 \u00D7 40, Erkannter Text: Invoice 42"_qs,
            u"Dateien: 3 Objekte"_qs},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        setCurrentInterfaceLanguage(QString::fromLatin1(c.language));
        const auto nameOf = [](QWidget *widget) {
            return widget ? QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name) : u"(none)"_qs;
        };

        const auto text = viewFor(textItem(ClipboardKind::text, u"Meeting notes"_qs));
        EXPECT_EQ(nameOf(static_cast<PreviewTextView *>(text.get())->textView()), c.text);
        ClipboardItem rich = item(ClipboardKind::richText);
        rich.mutableExtras().html = u"<p><b>Bold</b> words</p>"_qs;
        const auto richView = viewFor(rich);
        EXPECT_EQ(nameOf(static_cast<PreviewTextView *>(richView.get())->richTextView()), c.richText);
        PreviewEditingView editor(u"Meeting notes"_qs);
        EXPECT_EQ(nameOf(editor.textView()), c.text);

        const auto pictureView = viewFor(picture);
        ASSERT_TRUE(qobject_cast<PreviewImageView *>(pictureView.get()));
        QAccessibleInterface *graphic = QAccessible::queryAccessibleInterface(pictureView.get());
        EXPECT_EQ(graphic->role(), QAccessible::Graphic);
        EXPECT_EQ(graphic->text(QAccessible::Name), c.picture);

        const auto fileView = viewFor(files);
        auto *list = qobject_cast<PreviewFileListView *>(fileView.get());
        ASSERT_TRUE(list);
        QAccessibleInterface *listFace = QAccessible::queryAccessibleInterface(list->listView());
        EXPECT_EQ(listFace->role(), QAccessible::List);
        EXPECT_EQ(listFace->text(QAccessible::Name), c.files);
        QStringList read;
        for (int i = 0; i < listFace->childCount(); ++i)
            read.append(listFace->child(i)->text(QAccessible::Name));
        EXPECT_EQ(read, paths);
    }
    setCurrentInterfaceLanguage(u"en"_qs);
}

// The preview opens with the keyboard on its content, which a screen reader reads by its name and role and which
// alone says it has the focus; the preview's keys work from there: Down goes to the history, Space closes.
TEST(PreviewAccessibility, ThePreviewOpensOnItsNamedContentWhichTakesThePreviewsKeys)
{
    AccessibleWidgets::install();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ClipboardItem picture = textItem(ClipboardKind::image, QString(), 2);
    picture.mutableExtras().assetPath = writeImage(dir.filePath(u"shot.png"_qs), QSize(64, 40));
    ClipboardItem files = item(ClipboardKind::file, 3);
    files.mutableExtras().filePaths = {dir.filePath(u"a.txt"_qs), dir.filePath(u"b.txt"_qs)};
    ClipboardItem rich = item(ClipboardKind::richText, 4);
    rich.mutableExtras().html = u"<p><b>Bold</b> words</p>"_qs;
    const struct
    {
        const char *name;
        ClipboardItem item;
        QAccessible::Role role;
        QString content;
    } cases[] = {
        {"text", textItem(ClipboardKind::text, u"Meeting notes"_qs), QAccessible::EditableText, u"Text"_qs},
        {"rich text", rich, QAccessible::EditableText, u"Rich Text"_qs},
        {"picture", picture, QAccessible::Graphic, u"Image, 64 \u00D7 40"_qs},
        {"files", files, QAccessible::List, u"Files: 2 items"_qs},
        {"colour", textItem(ClipboardKind::color, u"#3B85ED"_qs, 5), QAccessible::Graphic, u"Color, #3B85ED"_qs},
    };
    QWidget history;
    history.resize(900, 700);
    history.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&history));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        KeyRecordingHost host;
        ItemPreviewDialogPresenter presenter(&host, {}, offline());
        presenter.present(c.item, &history);
        ASSERT_TRUE(presenter.isShown());
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == presenter.dialog(); }));
        QWidget *focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        EXPECT_EQ(focus, presenter.controller()->contentView()->focusTarget());
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(focus);
        EXPECT_EQ(read->text(QAccessible::Name).toStdString(), c.content.toStdString());
        EXPECT_EQ(read->role(), c.role);
        EXPECT_TRUE(read->state().focused);
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(presenter.controller()->view())->state().focused);
        // Nor does any other object of the preview: a text's filler inside it that shows its lines, say. (The current
        // row of a focused list is the list's focus, told with it.)
        int focusedObjects = 0;
        const std::function<void(QAccessibleInterface *)> count = [&](QAccessibleInterface *face) {
            if (!face)
                return;
            const bool rowOfFocusedList
                = face->role() == QAccessible::ListItem && face->parent() && face->parent()->state().focused;
            focusedObjects += face->state().focused && !rowOfFocusedList ? 1 : 0;
            for (int index = 0; index < face->childCount(); ++index)
                count(face->child(index));
        };
        count(QAccessible::queryAccessibleInterface(presenter.dialog()));
        EXPECT_EQ(focusedObjects, 1);

        QTest::keyClick(focus, Qt::Key_Down);
        EXPECT_EQ(host.offered, QList<int>({Qt::Key_Down}));
        QTest::keyClick(focus, Qt::Key_Space);
        EXPECT_FALSE(presenter.isShown());
    }
}
