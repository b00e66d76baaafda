#include "HistoryCheck.h"

#include "AppLogging.h"

HistoryCheck::HistoryCheck(HistoryStore &store, Scheduler &scheduler, std::function<void()> salvaged, QObject *parent)
    : QObject(parent), m_store(store), m_scheduler(scheduler), m_salvaged(std::move(salvaged))
{ }

void HistoryCheck::runWhenIdle()
{
    m_idle.cancel();
    m_idle = m_scheduler.schedule(std::chrono::milliseconds(idleDelayMs), this, [this] { run(); });
}

HistoryCheck::~HistoryCheck()
{
    stop();
}

void HistoryCheck::begin()
{
    if (m_finished || std::exchange(m_begun, true))
        return;
    runWhenIdle();
}

void HistoryCheck::noteActivity()
{
    if (m_begun && !m_finished && !m_thread)
        runWhenIdle();
}

void HistoryCheck::stop()
{
    m_finished = true;
    m_idle.cancel();
    if (!m_thread)
        return;
    m_store.stopChecking();
    m_thread->wait();
    collect();
}

void HistoryCheck::run()
{
    if (m_finished || m_thread)
        return;
    HistoryStore &store = m_store;
    HistoryStore::WholeCheck &outcome = m_outcome;
    m_thread.reset(QThread::create([&store, &outcome] { outcome = store.checkWholeHistory(); }));
    m_thread->setObjectName(QStringLiteral("HistoryCheck"));
    connect(
        m_thread.get(), &QThread::finished, this,
        [this, thread = m_thread.get()] {
            if (m_thread.get() == thread)
                ended();
        },
        Qt::QueuedConnection);
    m_thread->start(QThread::LowPriority);
}

void HistoryCheck::ended()
{
    m_thread->wait(); // it has finished its work, and is about to end
    const HistoryStore::WholeCheck outcome = m_outcome;
    collect();
    switch (outcome) {
    case HistoryStore::WholeCheck::checked:
        m_finished = true;
        break;
    case HistoryStore::WholeCheck::salvaged:
        m_finished = true;
        m_salvaged();
        break;
    case HistoryStore::WholeCheck::cutShort:
        if (!m_finished)
            runWhenIdle();
        break;
    }
}

void HistoryCheck::collect()
{
    m_thread.reset();
    m_lastOutcome = m_outcome;
    if (m_outcome == HistoryStore::WholeCheck::cutShort)
        qCDebug(lcApp) << "the check of the whole history gave way; it runs again later";
}
