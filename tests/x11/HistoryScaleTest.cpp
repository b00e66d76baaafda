// The history window of the real program at twice the scale (QT_SCALE_FACTOR=2): everything doubles, the rows'
// application icons too, and the size the window is squeezed to on the scaled-up screen is not taken for the user's:
// at the normal scale it opens at its own size again. Pictures in light and dark go to the screenshot folder.

#include "PreferencesStore.h"

#include "DesktopQueries.h"
#include "HistoryWindowPreferences.h"
#include "HistoryWindowSession.h"
#include "KeyboardTestSupport.h"
#include "RunningVarnisto.h"
#include "Xclip.h"

#include <QLineEdit>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

void storePreferences(AppAppearance appearance, const QString &language = QStringLiteral("en"))
{
    storeHistoryWindowPreferences(appearance, [&](AppPreferences &preferences) { preferences.language = language; });
}

QProcessEnvironment atScale(const QString &factor)
{
    QProcessEnvironment environment = environmentWithoutSessionBus();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), factor);
    return environment;
}

} // namespace

TEST(HistoryScale, AtTwiceTheScaleEverythingDoublesAndTheSizeIsKeptForTheNormalScale)
{
    Receiver receiver;
    std::vector<std::unique_ptr<XclipCopy>> owners;
    for (const AppAppearance appearance : {AppAppearance::light, AppAppearance::dark}) {
        const bool light = appearance == AppAppearance::light;
        SCOPED_TRACE(light ? "light" : "dark");
        // Dark in Japanese, whose texts are of another width.
        storePreferences(appearance, light ? QStringLiteral("en") : QStringLiteral("ja"));
        RunningVarnisto varnisto(atScale(QStringLiteral("2")));
        ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("started with")));
        if (light) {
            const QList<QByteArray> copies {
                "A first line of text\nand a second one", "#3B85ED", "https://example.org/a/page", "the latest copy"};
            for (int n = 0; n < copies.size(); ++n) {
                ASSERT_TRUE(bringToFront(receiver));
                owners.push_back(std::make_unique<XclipCopy>(copies.at(n)));
                ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("captured"), n + 1)) << n;
            }
        }
        const QString title = light ? historyWindowTitle() : QStringLiteral("クリップボード履歴");
        const auto window = openWindowByHotKey(receiver, title);
        ASSERT_TRUE(window);
        // 1920 x 1080 is 960 x 540 at twice the scale: the 620 x 700 window is squeezed below the screen's height
        // and drawn at twice its size in pixels.
        const QRect frame = windowGeometry(*window).value_or(QRect());
        EXPECT_EQ(frame.width(), 1240);
        EXPECT_LE(frame.height(), 1080);
        EXPECT_GT(frame.height(), 900);
        saveScreenshot(*window, light ? u"history-scale2-light.png"_qs : u"history-scale2-dark.png"_qs);

        // The preview of the latest copy, with its application's icon among the details.
        const QString previewTitle = light ? QStringLiteral("Text") : QStringLiteral("テキスト");
        ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("space")}), 0);
        std::optional<QString> preview;
        ASSERT_TRUE(waitUntil([&] { return (preview = visibleWindowNamed(previewTitle)).has_value(); }));
        saveScreenshot(*preview, light ? u"preview-scale2-light.png"_qs : u"preview-scale2-dark.png"_qs);
        ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}), 0);
        ASSERT_TRUE(waitUntil([&] { return !visibleWindowNamed(previewTitle); }));
        ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}), 0);
        ASSERT_TRUE(waitUntil([&] { return !visibleWindowNamed(title); }));
        ASSERT_TRUE(
            waitUntil([&] { return PreferencesStore(varnistoSettingsFile()).load().historyWindowHeight.has_value(); }));
        const AppPreferences saved = PreferencesStore(varnistoSettingsFile()).load();
        EXPECT_EQ(saved.historyWindowWidth, 620);
        EXPECT_EQ(saved.historyWindowHeight, 700);
    }

    // At the normal scale the window has its own size again.
    storePreferences(AppAppearance::light);
    RunningVarnisto varnisto(atScale(QStringLiteral("1")));
    ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("started with")));
    const auto window = openHistoryWindow(varnisto, receiver);
    ASSERT_TRUE(window);
    EXPECT_EQ(windowGeometry(*window).value_or(QRect()).size(), QSize(620, 700));
}
