// The web page of a link on a real display, against a small HTTP server on the loopback address: a page loads and
// the spinner goes, an unreachable port shows our text for the failure, and a page's new windows open only web
// addresses, in the browser. Pictures of the page in light and dark go to the screenshots folder of the build.

#include "ItemPreviewContentViews.h"
#include "ItemPreviewDialogController.h"
#include "ItemPreviewPresenter.h"
#include "LoopbackPages.h"
#include "StyleAppearanceApplier.h"
#include "TestSupport.h"
#include "WebPagePreviews.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <utility>

namespace {

const bool webEnginePrepared = (prepareWebPagePreviews(), true);

// The page of a path: a page with two links that open new windows, and another page.
QByteArray pageOf(const QString &path)
{
    if (path == QLatin1String("/")) {
        return QByteArrayLiteral(
            "<!doctype html><html><head><title>Loopback page</title><style>"
            "body{margin:0;font-family:sans-serif;background:#fafafa;color:#222}"
            "a{display:block;height:120px;line-height:120px;text-align:center;font-size:24px;"
            "background:#3465a4;color:white;text-decoration:none;margin:0 0 10px 0}"
            "h1{padding:20px 24px;margin:0}p{padding:0 24px}</style></head><body>"
            "<a id='web' href='/other' target='_blank'>A web page in a new window</a>"
            "<a id='file' href='file:///etc/hostname' target='_blank'>A file in a new window</a>"
            "<h1>Loopback page</h1><p>Served on 127.0.0.1 for the preview's suite.</p></body></html>");
    }
    return QByteArrayLiteral("<!doctype html><title>Other</title><p>Other page</p>");
}

// A port on the loopback address where nothing listens.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

ClipboardItem linkItem(const QUrl &url)
{
    ClipboardItem made;
    made.id = QUuid::createUuid();
    made.kind = ClipboardKind::link;
    made.text = url.toString();
    made.copiedAt = QDateTime::currentDateTime();
    made.firstCopiedAt = made.copiedAt;
    made.mutableExtras().sourceAppName = QStringLiteral("Web Browser");
    return made;
}

// Whether a test of this run has shown a web page already.
bool webPageShown = false;

bool loaded(const PreviewWebPageView &view)
{
    return !view.loadingIndicator()->isVisible() && view.messageField()->isHidden();
}

} // namespace

TEST(ItemPreviewWebPage, LoadsAPageAndOpensOnlyWebAddressesInTheBrowser)
{
    ASSERT_TRUE(webEnginePrepared);
    LoopbackPages server(pageOf);
    QList<QUrl> opened;
    PreviewEnvironment environment;
    environment.openExternally = [&](const QUrl &url) { opened.append(url); };
    const ClipboardItem link = linkItem(server.url(QStringLiteral("/")));

    // Neither the module nor the engine is loaded before the first web page the process shows.
    if (!std::exchange(webPageShown, true)) {
        EXPECT_FALSE(PreviewWebPageView::webEngineStarted());
        EXPECT_FALSE(WebPageEngine::isLoaded());
    }
    PreviewWebPageView view(server.url(QStringLiteral("/")), link, environment);
    view.resize(800, 500);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_TRUE(PreviewWebPageView::webEngineStarted());
    EXPECT_TRUE(WebPageEngine::isLoaded());
    ASSERT_TRUE(view.webPage());
    EXPECT_TRUE(view.loadingIndicator()->isVisible() || loaded(view));
    ASSERT_TRUE(waitUntil([&] { return loaded(view); }, 20000));
    EXPECT_TRUE(view.webPage()->widget()->isVisible());
    EXPECT_TRUE(waitUntil([&] { return view.webPage()->title() == QLatin1String("Loopback page"); }));

    // Scripts open no windows; a file address is opened by nothing.
    bool ran = false;
    view.webPage()->runJavaScript(QStringLiteral("window.open('file:///etc/hostname'); window.open('%1');")
                                      .arg(server.url(QStringLiteral("/x")).toString()),
        [&] { ran = true; });
    ASSERT_TRUE(waitUntil([&] { return ran; }));

    // The user's click on a link to a new window: a web address goes to the browser, a file address nowhere.
    QWidget *input = view.webPage()->inputWidget();
    ASSERT_TRUE(input);
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(400, 60)); // the first link
    ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }, 10000));
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(400, 190)); // the second link
    // Nothing is opened: the time is what the first link's click took to come back as a request, and more.
    EXPECT_TRUE(holdsFor([&] { return opened.size() == 1; }, 500));
    EXPECT_EQ(opened, QList<QUrl>({server.url(QStringLiteral("/other"))}));
    // The preview stays on its page.
    EXPECT_EQ(view.webPage()->url(), server.url(QStringLiteral("/")));
    EXPECT_FALSE(server.requested.contains(QStringLiteral("/x")));

    // Teardown stops the page and lets go of it.
    view.teardown();
    EXPECT_EQ(view.webPage(), nullptr);
}

TEST(ItemPreviewWebPage, AnUnreachablePortShowsOurText)
{
    const QUrl unreachable(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort()));
    webPageShown = true;
    PreviewWebPageView view(unreachable, linkItem(unreachable), PreviewEnvironment {});
    view.resize(600, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(waitUntil([&] { return view.messageField()->isVisible(); }, 20000));
    EXPECT_EQ(view.messageField()->text(), QStringLiteral("Could not connect to the server."));
    EXPECT_FALSE(view.loadingIndicator()->isVisible());
    EXPECT_FALSE(view.webPage()->widget()->isVisible());
    EXPECT_LE(view.messageField()->height(), 3 * view.messageField()->fontMetrics().lineSpacing());
}

TEST(ItemPreviewWebPage, PicturesOfALinkPageInLightAndDark)
{
    LoopbackPages server(pageOf);
    QWidget history;
    history.resize(1600, 1100);
    history.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&history));
    StyleAppearanceApplier appearance;
    PreviewEnvironment environment;
    environment.openExternally = [](const QUrl &) {};
    for (const AppAppearance mode : {AppAppearance::light, AppAppearance::dark}) {
        appearance.apply(mode);
        webPageShown = true;
        ItemPreviewDialogPresenter presenter({}, {}, environment);
        presenter.present(linkItem(server.url(QStringLiteral("/"))), &history);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(presenter.dialog()));
        auto *page = qobject_cast<PreviewWebPageView *>(presenter.controller()->contentView());
        ASSERT_TRUE(page);
        ASSERT_TRUE(waitUntil([&] { return loaded(*page); }, 20000));
        // The page's first frame: its own background, then a picture that has settled.
        const auto shoot = [&] { return presenter.dialog()->grab().toImage(); };
        EXPECT_TRUE(waitUntil(
            [&] {
                const QImage shot = shoot();
                const QWidget *web = page->webPage()->widget();
                const QPoint belowText = web->mapTo(presenter.dialog(), QPoint(10, web->height() - 20));
                return shot.pixelColor(belowText) == QColor(0xfa, 0xfa, 0xfa);
            },
            20000));
        ASSERT_FALSE(stillPicture(shoot).isNull());
        QDir().mkpath(QStringLiteral(VARNISTO_SCREENSHOT_DIRECTORY));
        const QString name = mode == AppAppearance::light ? QStringLiteral("item-preview-link-light.png")
                                                          : QStringLiteral("item-preview-link-dark.png");
        EXPECT_TRUE(presenter.dialog()->grab().toImage().save(
            QDir(QStringLiteral(VARNISTO_SCREENSHOT_DIRECTORY)).filePath(name)));

        // The next item replaces the page: its loading stops and the web view goes before the new content shows.
        ClipboardItem text = linkItem(server.url(QStringLiteral("/")));
        text.kind = ClipboardKind::text;
        text.id = QUuid::createUuid();
        QPointer<QWidget> web = page->webPage()->widget();
        presenter.updateItem(text);
        EXPECT_EQ(page->webPage(), nullptr);
        EXPECT_TRUE(!web || web->isHidden());
        EXPECT_TRUE(qobject_cast<PreviewTextView *>(presenter.controller()->contentView()));
        presenter.close();
    }
    appearance.apply(AppAppearance::system);
}
