// The onboarding window on a real coordinator: walking the steps with the buttons and with the keyboard alone, what
// assistive technologies are told, the language applied at once, the pasting step's answer renewed on activation,
// finishing into the history, and closing by hand.

#include "AppearanceApplier.h"
#include "CoordinatorTestSupport.h"
#include "OnboardingView.h"
#include "OnboardingWindowController.h"
#include "SettingsLook.h"
#include "TextFit.h"
#include "WindowColors.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

// The recording history window, and the real onboarding window with a display whose key input the test decides.
class OnboardingWindowFactory final : public AppWindowFactory
{
public:
    explicit OnboardingWindowFactory(WindowLog &log) : m_log(log) { }

    std::unique_ptr<HistoryWindow> createHistoryWindow(AppModel &model, AppCoordinator &coordinator) override
    {
        return std::make_unique<RecordingHistoryWindow>(m_log, model, coordinator);
    }
    std::unique_ptr<SettingsWindow> createSettingsWindow(AppModel &, AppCoordinator &) override
    {
        return std::make_unique<RecordingSettingsWindow>(m_log);
    }
    std::unique_ptr<OnboardingWindow> createOnboardingWindow(AppModel &model, AppCoordinator &coordinator) override
    {
        return std::make_unique<OnboardingWindowController>(model, coordinator, [this] { return canPostKeys; });
    }

    bool canPostKeys = true;

private:
    WindowLog &m_log;
};

// How many lines a word-wrapping label's text takes at the label's width, in the label's font.
int wrappedLines(const QLabel &label)
{
    QString text = label.text();
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, label.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(label.contentsRect().width());
        ++lines;
    }
    layout.endLayout();
    return lines;
}

// A first start: the coordinator shows the onboarding window.
struct FirstStart
{
    FirstStart()
    {
        coordinator = std::make_unique<AppCoordinator>(h.dependencies(h.store, h.supportDirectory, factory));
        coordinator->start();
    }
    ~FirstStart()
    {
        coordinator.reset();
        QCoreApplication::processEvents();
    }

    OnboardingWindowController *window() const
    {
        return dynamic_cast<OnboardingWindowController *>(AppCoordinatorProbe(*coordinator).onboardingWindow());
    }
    // The widgets of the current step (the replaced step's go on the next turn of the event loop).
    template<typename Widget> QList<Widget *> shown(const QString &name) const
    {
        QList<Widget *> widgets;
        for (Widget *widget : window()->window().findChildren<Widget *>(name)) {
            if (widget->isVisibleTo(&window()->window()))
                widgets.append(widget);
        }
        return widgets;
    }
    QString heading() const
    {
        const auto labels = shown<QLabel>(QStringLiteral("onboardingHeading"));
        return labels.size() == 1 ? labels.first()->text() : QString();
    }
    QStringList keyCaps() const
    {
        QStringList caps;
        for (const OnboardingKeyCap *cap : shown<OnboardingKeyCap>(QStringLiteral("onboardingKeyCap")))
            caps.append(cap->text());
        return caps;
    }
    QPushButton &button(const char *name) const
    {
        return *window()->window().findChild<QPushButton *>(QString::fromLatin1(name));
    }
    // A key as the user presses it: to whatever has the focus.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &window()->window(), Qt::Key(key), modifiers);
    }
    QString focusName() const
    {
        const QWidget *focus = QApplication::focusWidget();
        return focus ? focus->objectName() : QString();
    }

    CoordinatorHarness h;
    OnboardingWindowFactory factory {h.log};
    std::unique_ptr<AppCoordinator> coordinator;
};

} // namespace

TEST(OnboardingWindow, AFirstStartShowsItCentredWithoutResizingOrMinimising)
{
    FirstStart start;
    ASSERT_NE(start.window(), nullptr);
    QWidget &window = start.window()->window();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.size(), QSize(700, 490));
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_FALSE(window.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(window.windowFlags() & Qt::WindowCloseButtonHint);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(std::abs(window.frameGeometry().center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(window.frameGeometry().center().y() - screen.center().y()), 1);
    EXPECT_EQ(start.window()->view().currentStep(), OnboardingStep::intro);
}

// Continue walks forward, Back and the left arrow walk back; the progress shows the current step wide.
TEST(OnboardingWindow, ContinueAndBackWalkTheSteps)
{
    FirstStart start;
    OnboardingView &view = start.window()->view();
    QPushButton &back = start.button("onboardingBack");
    QPushButton &primary = start.button("onboardingPrimary");
    const auto *progress = start.window()->window().findChild<OnboardingProgress *>();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->accessibleName(), QStringLiteral("Onboarding progress"));

    // The left arrow does nothing on the first step.
    EXPECT_FALSE(back.isVisibleTo(&start.window()->window()));
    QTest::keyClick(&start.window()->window(), Qt::Key_Left);
    EXPECT_EQ(view.currentStep(), OnboardingStep::intro);

    for (qsizetype index = 0; index < OnboardingSteps::all().size(); ++index) {
        const OnboardingStep step = OnboardingSteps::all().at(index);
        SCOPED_TRACE(index);
        ASSERT_EQ(view.currentStep(), step);
        EXPECT_EQ(back.isVisibleTo(&start.window()->window()), index > 0);
        EXPECT_EQ(primary.text(), index == 5 ? QStringLiteral("Open History") : QStringLiteral("Continue"));
        // Whether prominent or not, the button's text stands out from the fill as drawn.
        const QImage drawn = primary.grab().toImage();
        EXPECT_GE(WindowColors::contrastRatio(
                      drawn.pixelColor(drawn.width() / 2, 5), primary.palette().color(QPalette::ButtonText)),
            4.5);
        EXPECT_EQ(start.heading(), OnboardingSteps::heading(step));
        EXPECT_TRUE(waitUntil([&] {
            QList<qreal> expected(6, 8.0);
            expected[index] = 28.0;
            return progress->capsuleWidths() == expected;
        }));
        if (index < 5)
            primary.click();
    }

    back.click();
    EXPECT_EQ(view.currentStep(), OnboardingStep::organize);
    QTest::keyClick(&start.window()->window(), Qt::Key_Left);
    EXPECT_EQ(view.currentStep(), OnboardingStep::accessibility);
    while (view.currentStep() != OnboardingStep::intro)
        QTest::keyClick(&start.window()->window(), Qt::Key_Left);
    EXPECT_FALSE(start.h.model.preferences().hasCompletedOnboarding);
}

// Without a mouse: the primary button has the focus, Tab walks the step's controls, Back and the primary button,
// Return and Enter press the focused button (the primary one when the focus is elsewhere), Space presses too, the
// arrows walk the steps while those inside a combo box stay its own, and Return on the last step finishes.
TEST(OnboardingWindow, TheKeyboardAloneWalksItToTheHistory)
{
    FirstStart start;
    OnboardingView &view = start.window()->view();
    QWidget &window = start.window()->window();
    window.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &window; }));
    const QString back = QStringLiteral("onboardingBack");
    const QString primary = QStringLiteral("onboardingPrimary");
    const QString language = QStringLiteral("onboardingLanguage");
    EXPECT_EQ(start.focusName(), primary);

    // The first step: the language picker and Continue, nothing else.
    start.press(Qt::Key_Tab);
    EXPECT_EQ(start.focusName(), language);
    start.press(Qt::Key_Tab);
    EXPECT_EQ(start.focusName(), primary);
    start.press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(start.focusName(), language);
    // Arrows inside the picker change the language, not the step; Left and Right still walk.
    start.press(Qt::Key_Down);
    EXPECT_TRUE(waitUntil([&] { return start.h.model.preferences().language == QStringLiteral("en-GB"); }));
    start.press(Qt::Key_Up);
    EXPECT_TRUE(waitUntil([&] { return start.h.model.preferences().language == QStringLiteral("en"); }));
    EXPECT_EQ(view.currentStep(), OnboardingStep::intro);
    // Return in the picker presses Continue; the focus goes with the step to Continue.
    start.press(Qt::Key_Return);
    EXPECT_EQ(view.currentStep(), OnboardingStep::historyShortcut);
    EXPECT_EQ(start.focusName(), primary);

    // Tab reaches Back, where Return goes back; Back goes with the first step and leaves the focus to Continue,
    // where Enter and Space go on.
    start.press(Qt::Key_Tab);
    EXPECT_EQ(start.focusName(), back);
    start.press(Qt::Key_Return);
    EXPECT_EQ(view.currentStep(), OnboardingStep::intro);
    EXPECT_EQ(start.focusName(), primary);
    start.press(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(view.currentStep(), OnboardingStep::historyShortcut);
    start.press(Qt::Key_Space);
    EXPECT_EQ(view.currentStep(), OnboardingStep::selectAndSearch);
    start.press(Qt::Key_Right);
    EXPECT_EQ(view.currentStep(), OnboardingStep::accessibility);
    start.press(Qt::Key_Left);
    EXPECT_EQ(view.currentStep(), OnboardingStep::selectAndSearch);
    while (view.currentStep() != OnboardingStep::finish)
        start.press(Qt::Key_Right);
    // Right on the last step does not finish: that is Open History's to do.
    start.press(Qt::Key_Right);
    EXPECT_EQ(view.currentStep(), OnboardingStep::finish);
    EXPECT_FALSE(start.h.model.preferences().hasCompletedOnboarding);
    EXPECT_EQ(start.focusName(), primary);
    start.h.log.events.clear();
    start.press(Qt::Key_Return);
    EXPECT_EQ(AppCoordinatorProbe(*start.coordinator).onboardingWindow(), nullptr);
    EXPECT_TRUE(start.h.preferencesStore.load().hasCompletedOnboarding);
    EXPECT_TRUE(start.h.log.events.contains(QStringLiteral("history shown after activation")));
    QCoreApplication::processEvents();
}

// The language list, open, keeps its keys: the arrows move in it, Escape closes it. Then Escape closes the window
// as its close button does: onboarding stays to do, and nothing is saved as done.
TEST(OnboardingWindow, EscapeClosesItLikeTheCloseButton)
{
    FirstStart start;
    QWidget &window = start.window()->window();
    window.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &window; }));
    start.press(Qt::Key_Tab);
    ASSERT_EQ(start.focusName(), QStringLiteral("onboardingLanguage"));
    auto *picker = start.shown<QComboBox>(QStringLiteral("onboardingLanguage")).value(0);
    ASSERT_NE(picker, nullptr);
    start.press(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return picker->view()->isVisible(); }));
    for (const int key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Escape})
        QTest::keyClick(picker->view(), Qt::Key(key));
    EXPECT_TRUE(waitUntil([&] { return !picker->view()->isVisible(); }));
    EXPECT_EQ(start.window()->view().currentStep(), OnboardingStep::intro);
    EXPECT_EQ(start.h.model.preferences().language, QStringLiteral("en"));
    ASSERT_NE(AppCoordinatorProbe(*start.coordinator).onboardingWindow(), nullptr);
    EXPECT_TRUE(window.isVisible());

    ASSERT_EQ(start.focusName(), QStringLiteral("onboardingLanguage"));
    start.press(Qt::Key_Escape);
    EXPECT_EQ(AppCoordinatorProbe(*start.coordinator).onboardingWindow(), nullptr);
    EXPECT_FALSE(start.h.model.preferences().hasCompletedOnboarding);
    EXPECT_FALSE(start.h.preferencesStore.load().hasCompletedOnboarding);
    EXPECT_FALSE(start.h.log.events.contains(QStringLiteral("history shown after activation")));
    QCoreApplication::processEvents();
}

// What a screen reader is told, in English and in German: a window named by its title, the progress as one element
// with its step as value, the language picker named "Language" with its entry as value, and on every step each
// control that takes the focus with a role and a name.
TEST(OnboardingWindow, AssistiveTechnologiesAreToldWhatIsShown)
{
    struct Case
    {
        QString language;
        QString progressName;
        QString stepTwo;
        QString pickerName;
        QString pickerValue;
    };
    const QList<Case> cases {
        {QStringLiteral("en"), QStringLiteral("Onboarding progress"), QStringLiteral("Step 2 of 6"),
            QStringLiteral("Language"), QStringLiteral("English")},
        {QStringLiteral("de"), QStringLiteral("Fortschritt der Einführung"), QStringLiteral("Schritt 2 von 6"),
            QStringLiteral("Sprache"), QStringLiteral("Deutsch")},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(qPrintable(row.language));
        FirstStart start;
        start.factory.canPostKeys = false;
        OnboardingView &view = start.window()->view();
        view.recheckKeyInput();
        view.languageChanged(row.language);
        QCoreApplication::processEvents();
        QWidget &window = start.window()->window();

        QAccessibleInterface *windowAccessible = QAccessible::queryAccessibleInterface(&window);
        ASSERT_NE(windowAccessible, nullptr);
        EXPECT_EQ(windowAccessible->role(), QAccessible::Window);
        EXPECT_EQ(windowAccessible->text(QAccessible::Name), window.windowTitle());

        const auto pickers = start.shown<QComboBox>(QStringLiteral("onboardingLanguage"));
        ASSERT_EQ(pickers.size(), 1);
        QAccessibleInterface *picker = QAccessible::queryAccessibleInterface(pickers.first());
        EXPECT_EQ(picker->role(), QAccessible::ComboBox);
        EXPECT_EQ(picker->text(QAccessible::Name), row.pickerName);
        EXPECT_EQ(picker->text(QAccessible::Value), row.pickerValue);
        EXPECT_TRUE(picker->state().focusable);

        auto *progress = window.findChild<OnboardingProgress *>();
        ASSERT_NE(progress, nullptr);
        QAccessibleInterface *progressAccessible = QAccessible::queryAccessibleInterface(progress);
        EXPECT_EQ(progressAccessible->text(QAccessible::Name), row.progressName);
        EXPECT_EQ(progressAccessible->childCount(), 0);
        view.advance();
        EXPECT_EQ(progressAccessible->text(QAccessible::Value), row.stepTwo);
        EXPECT_EQ(progressAccessible->text(QAccessible::Description), row.stepTwo);

        while (view.currentStep() != OnboardingStep::intro)
            view.goBack();
        for (const OnboardingStep step : OnboardingSteps::all()) {
            SCOPED_TRACE(qPrintable(OnboardingSteps::heading(step)));
            QCoreApplication::processEvents();
            int focusable = 0;
            std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *node) {
                if (!node || node->state().invisible)
                    return;
                if (node->state().focusable && node->object() && node->object()->isWidgetType()
                    && static_cast<QWidget *>(node->object())->isVisibleTo(&window)) {
                    ++focusable;
                    EXPECT_FALSE(node->text(QAccessible::Name).isEmpty()) << node->object()->objectName().toStdString();
                    EXPECT_NE(node->role(), QAccessible::Client) << node->object()->objectName().toStdString();
                }
                for (int index = 0; index < node->childCount(); ++index)
                    walk(node->child(index));
            };
            walk(windowAccessible);
            // The primary button, Back from the second step on, the picker on the first, Check Again on the fourth.
            EXPECT_EQ(focusable,
                1 + (step != OnboardingStep::intro) + (step == OnboardingStep::intro)
                    + (step == OnboardingStep::accessibility));
            if (step == OnboardingStep::accessibility) {
                const auto checkAgain = start.shown<QPushButton>(QStringLiteral("onboardingCheckAgain"));
                ASSERT_EQ(checkAgain.size(), 1);
                EXPECT_EQ(QAccessible::queryAccessibleInterface(checkAgain.first())->text(QAccessible::Description),
                    start.shown<QLabel>(QStringLiteral("onboardingKeyInputMissing")).value(0)->text());
            }
            if (step != OnboardingStep::finish)
                view.advance();
        }
        view.languageChanged(QStringLiteral("en"));
    }
}

// The shortcut steps draw the stored shortcuts as key caps, and follow a change of them.
// "Open History" on the last step is filled with the highlight; its text stays readable on the light and the dark
// palette, as drawn.
TEST(OnboardingWindow, TheProminentButtonsTextStandsOutInLightAndDark)
{
    const QPalette before = QApplication::palette();
    for (const QPalette &palette : {AppearanceApplier::lightPalette(), AppearanceApplier::darkPalette()}) {
        SCOPED_TRACE(WindowColors::isDark(palette) ? "dark" : "light");
        QApplication::setPalette(palette);
        FirstStart start;
        QPushButton &primary = start.button("onboardingPrimary");
        while (start.window()->view().currentStep() != OnboardingStep::finish)
            primary.click();
        ASSERT_EQ(primary.text(), QStringLiteral("Open History"));
        // Above and below the text, where the style's gradient is lightest and darkest.
        const QImage drawn = primary.grab().toImage();
        for (const int y : {5, drawn.height() - 6}) {
            const QColor fill = drawn.pixelColor(drawn.width() / 2, y);
            EXPECT_GE(WindowColors::contrastRatio(fill, primary.palette().color(QPalette::ButtonText)), 4.5)
                << fill.name().toStdString();
        }
    }
    QApplication::setPalette(before);
}

TEST(OnboardingWindow, TheShortcutStepsShowTheStoredShortcutsAsKeys)
{
    FirstStart start;
    start.window()->view().advance();
    EXPECT_EQ(start.keyCaps(), QStringList({QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("V")}));

    start.h.changePreferences([](AppPreferences &preferences) { preferences.showHistoryShortcut.clear(); });
    EXPECT_TRUE(waitUntil([&] { return start.keyCaps() == QStringList({QStringLiteral("Not set")}); }));

    start.window()->view().advance();
    EXPECT_EQ(start.keyCaps(), QStringList({QStringLiteral("Up"), QStringLiteral("Down"), QStringLiteral("Enter")}));
}

// Choosing a language writes it, saves and applies it, and the window speaks it at once, still on the first step.
TEST(OnboardingWindow, ChoosingALanguageAppliesItAtOnce)
{
    FirstStart start;
    auto pickers = start.shown<QComboBox>(QStringLiteral("onboardingLanguage"));
    ASSERT_EQ(pickers.size(), 1);
    QComboBox *picker = pickers.first();
    EXPECT_EQ(picker->count(), 8);
    EXPECT_EQ(picker->currentText(), QStringLiteral("English"));

    // The entry that is already chosen changes nothing and saves nothing.
    start.h.changePreferences([](AppPreferences &preferences) { preferences.soundEffectsEnabled = false; });
    Q_EMIT picker->activated(0);
    EXPECT_TRUE(start.h.preferencesStore.load().soundEffectsEnabled);

    Q_EMIT picker->activated(2);
    EXPECT_EQ(start.h.model.preferences().language, QStringLiteral("de"));
    EXPECT_EQ(start.h.preferencesStore.load().language, QStringLiteral("de"));
    EXPECT_EQ(currentInterfaceLanguage(), QStringLiteral("de"));
    EXPECT_TRUE(waitUntil([&] { return start.heading() == QStringLiteral("Willkommen bei Varnisto"); }));
    EXPECT_EQ(start.button("onboardingPrimary").text(), QStringLiteral("Weiter"));
    EXPECT_EQ(start.window()->view().currentStep(), OnboardingStep::intro);
    pickers = start.shown<QComboBox>(QStringLiteral("onboardingLanguage"));
    ASSERT_EQ(pickers.size(), 1);
    EXPECT_EQ(pickers.first()->currentText(), QStringLiteral("Deutsch"));
}

// Without key input the pasting step says so and offers to check again; the answer is asked anew when the program
// becomes active, and the check mark replaces the button without a click.
TEST(OnboardingWindow, ThePastingStepAsksTheDisplayAgainOnActivation)
{
    FirstStart start;
    start.factory.canPostKeys = false;
    OnboardingView &view = start.window()->view();
    view.recheckKeyInput();
    while (view.currentStep() != OnboardingStep::accessibility)
        view.advance();
    EXPECT_EQ(start.shown<QLabel>(QStringLiteral("onboardingKeyInputMissing")).size(), 1);
    const auto checkAgain = start.shown<QPushButton>(QStringLiteral("onboardingCheckAgain"));
    ASSERT_EQ(checkAgain.size(), 1);
    checkAgain.first()->click();
    EXPECT_TRUE(start.shown<QLabel>(QStringLiteral("onboardingKeyInputAvailable")).isEmpty());

    start.factory.canPostKeys = true;
    QMetaObject::invokeMethod(qApp, "applicationStateChanged", Q_ARG(Qt::ApplicationState, Qt::ApplicationActive));
    EXPECT_TRUE(view.canPostKeys());
    EXPECT_EQ(start.shown<QLabel>(QStringLiteral("onboardingKeyInputAvailable")).size(), 1);
    EXPECT_TRUE(start.shown<QPushButton>(QStringLiteral("onboardingCheckAgain")).isEmpty());
    // Either way the step can be left.
    view.advance();
    EXPECT_EQ(view.currentStep(), OnboardingStep::organize);
}

TEST(OnboardingWindow, OpenHistoryCompletesOnboardingAndShowsTheHistory)
{
    FirstStart start;
    while (start.window()->view().currentStep() != OnboardingStep::finish)
        start.button("onboardingPrimary").click();
    start.h.log.events.clear();
    start.button("onboardingPrimary").click();
    EXPECT_EQ(AppCoordinatorProbe(*start.coordinator).onboardingWindow(), nullptr);
    EXPECT_TRUE(start.h.preferencesStore.load().hasCompletedOnboarding);
    EXPECT_TRUE(start.h.log.events.contains(QStringLiteral("history shown after activation")));
    QCoreApplication::processEvents();
}

// Closing the window by hand leaves onboarding to do at the next start.
TEST(OnboardingWindow, ClosingItByHandLeavesOnboardingIncomplete)
{
    FirstStart start;
    start.window()->view().advance();
    start.window()->window().close();
    EXPECT_EQ(AppCoordinatorProbe(*start.coordinator).onboardingWindow(), nullptr);
    EXPECT_FALSE(start.h.model.preferences().hasCompletedOnboarding);
    EXPECT_FALSE(start.h.preferencesStore.load().hasCompletedOnboarding);
    EXPECT_FALSE(start.h.log.events.contains(QStringLiteral("history shown after activation")));
    QCoreApplication::processEvents();
}

// In every language, with whatever font the desktop gives (the runs under scripts/with-font give each of the usual
// ones), every text of every step is shown whole: each heading across the window, each step's text in at most three
// lines, the buttons' titles. The measures are the fonts' own, not pixel figures of one font.
TEST(OnboardingWindow, EveryStepFitsInEveryLanguage)
{
    if (const QString font = qEnvironmentVariable("VARNISTO_TEST_FONT"); !font.isEmpty()) {
        ASSERT_EQ(QFontInfo(QApplication::font()).family(), font);
    }
    FirstStart start;
    OnboardingView &view = start.window()->view();
    QWidget &window = start.window()->window();
    for (const OnboardingLanguage &language : OnboardingLanguages::all()) {
        view.languageChanged(language.code);
        QCoreApplication::processEvents();
        while (view.currentStep() != OnboardingStep::intro)
            view.goBack();
        for (const OnboardingStep step : OnboardingSteps::all()) {
            SCOPED_TRACE(qPrintable(language.code + QLatin1Char('/') + OnboardingSteps::heading(step)));
            QCoreApplication::processEvents();
            const auto headings = start.shown<QLabel>(QStringLiteral("onboardingHeading"));
            const auto subtitles = start.shown<QLabel>(QStringLiteral("onboardingSubtitle"));
            ASSERT_EQ(headings.size(), 1);
            ASSERT_EQ(subtitles.size(), 1);
            EXPECT_EQ(headings.first()->text(), OnboardingSteps::heading(step));
            EXPECT_LE(headings.first()->sizeHint().width(), 700 - 2 * 72);
            const QLabel &subtitle = *subtitles.first();
            if (subtitle.wordWrap()) {
                EXPECT_LE(wrappedLines(subtitle), 3);
            }
            int texts = 0;
            for (QWidget *widget : window.findChildren<QWidget *>()) {
                if (!widget->isVisibleTo(&window) || TextFit::shownText(*widget).isEmpty())
                    continue;
                ++texts;
                if (const std::optional<QString> problem = TextFit::cut(*widget))
                    ADD_FAILURE() << widget->objectName().toStdString() << " \""
                                  << TextFit::shownText(*widget).toStdString() << "\": " << problem->toStdString();
            }
            EXPECT_GE(texts, 3);
            // At its full size the window shows the whole step: nothing scrolls.
            const QScrollArea &area = *window.findChild<QScrollArea *>(QStringLiteral("onboardingStepArea"));
            EXPECT_EQ(area.verticalScrollBar()->maximum(), 0);
            EXPECT_EQ(area.horizontalScrollBar()->maximum(), 0);
            // The footer's titles keep clear of the focus ring drawn over the buttons' edges.
            for (const char *name : {"onboardingBack", "onboardingPrimary"}) {
                const QPushButton &button = start.button(name);
                if (button.isVisibleTo(&window)) {
                    EXPECT_GE(button.width() - QFontMetrics(button.font()).horizontalAdvance(button.text()), 2 * 10)
                        << name;
                }
            }
            if (step != OnboardingStep::finish)
                view.advance();
        }
    }
}

// On a screen too small for the whole window (1366 x 768 at twice the scale leaves 683 x 384, less the title bar) the
// window is made smaller, down to what its footer needs: Back, the primary button and the capsules stay in it, the
// step's pictures get smaller, the step scrolls up and down to every part of it and never sideways, and a control
// that Tab reaches inside the step scrolls into view.
TEST(OnboardingWindow, OnASmallScreenTheStepScrollsAndTheButtonsStay)
{
    FirstStart start;
    OnboardingView &view = start.window()->view();
    QWidget &window = start.window()->window();
    EXPECT_LE(view.minimumSizeHint().width(), 675);
    EXPECT_LE(view.minimumSize().height(), 300);
    window.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &window; }));
    const QScrollArea &area = *window.findChild<QScrollArea *>(QStringLiteral("onboardingStepArea"));
    for (const auto &[language, height] : {std::pair {"en", 350}, std::pair {"de", 350}, std::pair {"ja", 350},
             std::pair {"en", 260}, std::pair {"de", 260}}) {
        window.setFixedSize(675, height);
        view.languageChanged(QString::fromLatin1(language));
        QCoreApplication::processEvents();
        while (view.currentStep() != OnboardingStep::intro)
            view.goBack();
        for (const OnboardingStep step : OnboardingSteps::all()) {
            SCOPED_TRACE(std::string(language) + " " + std::to_string(height) + "/"
                + OnboardingSteps::heading(step).toStdString());
            QCoreApplication::processEvents();
            for (const char *name : {"onboardingBack", "onboardingPrimary"}) {
                const QPushButton &button = start.button(name);
                if (button.isVisibleTo(&window)) {
                    EXPECT_TRUE(window.rect().contains(QRect(button.mapTo(&window, QPoint()), button.size()))) << name;
                }
            }
            const auto progress = start.shown<OnboardingProgress>(QString());
            ASSERT_EQ(progress.size(), 1);
            EXPECT_TRUE(
                window.rect().contains(QRect(progress.first()->mapTo(&window, QPoint()), progress.first()->size())));
            // Every part of the step can be scrolled to; nothing is cut at the sides.
            EXPECT_EQ(area.horizontalScrollBar()->maximum(), 0);
            const auto contents = start.shown<QWidget>(QStringLiteral("onboardingStepContent"));
            ASSERT_EQ(contents.size(), 1);
            EXPECT_GE(contents.first()->height(), contents.first()->minimumSizeHint().height());
            EXPECT_EQ(area.verticalScrollBar()->value(), 0) << "a new step starts at its top";
            if (const auto symbols = start.shown<QLabel>(QStringLiteral("onboardingSymbol")); !symbols.isEmpty()) {
                EXPECT_LT(symbols.first()->height(), 76);
            }
            if (step == OnboardingStep::intro && height < 300) {
                // The intro is taller than the room: its language picker, reached with Tab, comes into view.
                EXPECT_GT(area.verticalScrollBar()->maximum(), 0);
                start.press(Qt::Key_Tab);
                ASSERT_EQ(start.focusName(), QStringLiteral("onboardingLanguage"));
                const QWidget &picker = *QApplication::focusWidget();
                EXPECT_TRUE(
                    area.viewport()->rect().contains(QRect(picker.mapTo(area.viewport(), QPoint()), picker.size())));
                start.press(Qt::Key_Tab);
            }
            if (step != OnboardingStep::finish)
                view.advance();
        }
    }
}
