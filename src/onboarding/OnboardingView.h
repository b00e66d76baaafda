#pragma once

#include "OnboardingSteps.h"

#include <QComboBox>
#include <QPointer>
#include <QWidget>

#include <functional>

class AppCoordinator;
class AppModel;
class QPushButton;
class QScrollArea;
class QShortcut;
class QVBoxLayout;
class QVariantAnimation;

// The row of capsules under the steps: one per step, the current one wide. A change of step slides the widths over
// with a short spring. Assistive technologies see one element, "Onboarding progress", without children, whose value
// (and description) is where the walk stands: "Step 2 of 6".
class OnboardingProgress final : public QWidget
{
    Q_OBJECT

public:
    explicit OnboardingProgress(QWidget *parent = nullptr);

    void setCurrentStep(OnboardingStep step);
    OnboardingStep currentStep() const { return m_current; }
    // "Step 2 of 6", in the interface language.
    QString valueText() const;
    // Looks the name and the value up again in the interface language.
    void retranslate();
    QSize sizeHint() const override;

    // The capsules' widths in step order, as drawn at this moment of the animation.
    QList<qreal> capsuleWidths() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    OnboardingStep m_previous = OnboardingStep::intro;
    OnboardingStep m_current = OnboardingStep::intro;
    QVariantAnimation *m_animation = nullptr;
};

// The welcome step's language picker. A screen reader hears it named by what it chooses ("Language") and its entry as
// its value, where a plain combo box is named by its entry alone.
class OnboardingLanguagePicker final : public QComboBox
{
    Q_OBJECT

public:
    using QComboBox::QComboBox;
};

// One keyboard key drawn as a rounded cap with its name on it.
class OnboardingKeyCap final : public QWidget
{
    Q_OBJECT

public:
    explicit OnboardingKeyCap(const QString &text, QWidget *parent = nullptr);

    const QString &text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};

// The content of the onboarding window: the current step above a footer with Back, the progress capsules and the
// primary button (Continue, and Open History on the last step, which completes onboarding through the coordinator).
// It is walked with the keyboard alone: Tab goes through the step's controls, Back and the primary button; Return
// and Enter press the focused button, or else the primary one; Right goes on and Left goes back; Escape closes the
// window as its close button does, which leaves onboarding for the next start.
// The welcome step's language picker switches the whole program to the chosen language at once. The step about
// pasting asks `canPostKeys` whether this display takes synthetic key input, again each time the program becomes
// active.
class OnboardingView final : public QWidget
{
    Q_OBJECT

public:
    OnboardingView(
        AppModel &model, AppCoordinator &coordinator, std::function<bool()> canPostKeys, QWidget *parent = nullptr);

    // Makes the steps' progress and the language picker answer assistive technology; once per process, before the
    // first is asked.
    static void installAccessibility();

    OnboardingStep currentStep() const { return m_step; }
    bool canPostKeys() const { return m_canPostKeys; }

    // The two buttons' actions.
    void goBack();
    void advance();
    // Picking a language in the welcome step: it becomes the preference and is applied at once.
    void languageChanged(const QString &code);
    // Asks the display again whether key input can be posted (the "Check Again" button).
    void recheckKeyInput();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void showStep(OnboardingStep step);
    // Builds the current step's content and the footer's texts anew (after a language or preference change too).
    void rebuild();
    void scheduleRebuild();
    QWidget *buildIntro();
    QWidget *buildStepLayout(OnboardingStep step, const QString &symbol, QWidget *accessory);
    QWidget *buildKeyCapRow(const QString &shortcutText);
    QWidget *buildKeyInputIndicator();
    QWidget *buildOrganizeLabels();
    void updateFooter();
    // The step's controls, then Back and the primary button, in the order Tab walks them.
    void orderFocus();

    AppModel &m_model;
    AppCoordinator &m_coordinator;
    std::function<bool()> m_canPostKeysQuery;

    OnboardingStep m_step = OnboardingStep::intro;
    QString m_selectedLanguage;
    bool m_canPostKeys = false;
    bool m_rebuildPending = false;
    // The step is drawn for a window lower than its full height: smaller pictures, closer to the text.
    bool m_compact = false;

    QScrollArea *m_stepArea = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    QPointer<QWidget> m_stepContent;
    QPushButton *m_back = nullptr;
    QShortcut *m_backKey = nullptr;
    QShortcut *m_nextKey = nullptr;
    QPushButton *m_primary = nullptr;
    OnboardingProgress *m_progress = nullptr;
};
