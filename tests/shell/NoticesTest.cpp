// Notices wait for nobody, so the program may quit while some are still shown: they go with it.

#include "MessageBoxAlertPresenter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QList<QMessageBox *> shownNotices()
{
    QList<QMessageBox *> notices;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String(MessageBoxAlertPresenter::noticeObjectName))
            notices.append(qobject_cast<QMessageBox *>(window));
    }
    return notices;
}

} // namespace

TEST(Notices, TheOnesStillShownCloseWithTheirPresenterAndAnAnsweredOneIsGoneAtOnce)
{
    {
        MessageBoxAlertPresenter presenter;
        presenter.notify(AlertPresenter::Style::warning, QStringLiteral("First"), QString());
        presenter.notify(AlertPresenter::Style::informational, QStringLiteral("Second"), QString());
        presenter.notify(AlertPresenter::Style::informational, QStringLiteral("Third"), QString());
        QList<QMessageBox *> notices = shownNotices();
        ASSERT_EQ(notices.size(), 3);
        // The user answers one; it deletes itself once the event loop comes round.
        QMessageBox *answered = notices.takeFirst();
        QTest::mouseClick(answered->buttons().constFirst(), Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(shownNotices().size(), 2);
        // Another is answered just before the quit, with its deletion still waiting.
        QTest::mouseClick(notices.takeFirst()->buttons().constFirst(), Qt::LeftButton);
    }
    EXPECT_TRUE(shownNotices().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shownNotices().isEmpty());
}
