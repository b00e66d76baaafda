#include "ShortcutSettingsView.h"

#include "AppCoordinator.h"
#include "AppModel.h"
#include "ItemCommandID.h"
#include "Localization.h"
#include "SettingsBlocks.h"
#include "ShortcutConflicts.h"
#include "ShortcutRecorder.h"

#include <QVBoxLayout>

#include <algorithm>

namespace {

// Where a field stands in the preferences record, which declares the keys in the order the pane shows them.
std::ptrdiff_t placeInRecord(QString AppPreferences::*field)
{
    static const AppPreferences record;
    return reinterpret_cast<const char *>(&(record.*field)) - reinterpret_cast<const char *>(&record);
}

} // namespace

ShortcutSettingsView::ShortcutSettingsView(AppModel &model, AppCoordinator &coordinator, QWidget *parent)
    : QWidget(parent), m_model(model), m_coordinator(coordinator), m_applied(model.preferences().withoutWindowFrames())
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(22);
    const std::pair<Group, const char *> groups[] = {
        {Group::global, "Global shortcuts"},
        {Group::navigation, "Navigation"},
        {Group::itemActions, "Item actions"},
    };
    for (const auto &[group, title] : groups) {
        QList<QWidget *> rows;
        for (const ShortcutEntry &entry : entries(group)) {
            const auto field = entry.field;
            ShortcutRow::Binding binding {
                [this, field] { return m_model.preferences().*field; },
                [this, field](const QString &text) {
                    AppPreferences preferences = m_model.preferences();
                    preferences.*field = text;
                    m_model.setPreferences(preferences);
                },
            };
            auto *row = new ShortcutRow(
                entry.title, binding, entry.defaultValue, false,
                [this, field](const QString &candidate) { return conflictingActionTitle(candidate, field); },
                group == Group::global);
            connect(row, &ShortcutRow::recordingChanged, this, &ShortcutSettingsView::setRecording);
            m_rows.append(row);
            m_fields.append(field);
            rows.append(row);
        }
        column->addWidget(new SettingsSectionGroup(localized(QString::fromLatin1(title)), rows, this));
    }
    connect(&m_model, &AppModel::preferencesChanged, this, &ShortcutSettingsView::preferencesChanged);
}

ShortcutSettingsView::~ShortcutSettingsView()
{
    // The rows go after this pane's own members: what they report on their way out is not heard.
    for (ShortcutRow *row : std::as_const(m_rows))
        disconnect(row, nullptr, this, nullptr);
    if (m_recordingRows > 0)
        m_coordinator.setGlobalShortcutsSuspended(false);
}

QList<ShortcutSettingsView::ShortcutEntry> ShortcutSettingsView::entries(Group group)
{
    // Each row's default is the field's value in fresh preferences.
    static const AppPreferences defaults;
    const auto entry = [](const char *title, QString AppPreferences::*field) {
        return ShortcutEntry {localized(QString::fromLatin1(title)), field, defaults.*field};
    };
    switch (group) {
    case Group::global:
        return {
            entry("Show clipboard history", &AppPreferences::showHistoryShortcut),
            entry("Pause or resume capture", &AppPreferences::pauseShortcut),
            entry("Paste next item", &AppPreferences::pasteNextShortcut),
            entry("Paste next rich item", &AppPreferences::pasteNextRichShortcut),
        };
    case Group::navigation:
        return {
            entry("Close history window", &AppPreferences::closeHistoryShortcut),
            entry("Select next item", &AppPreferences::selectNextItemShortcut),
            entry("Select previous item", &AppPreferences::selectPreviousItemShortcut),
            entry("Show Command Palette", &AppPreferences::showCommandPaletteShortcut),
            entry("Focus search field", &AppPreferences::focusSearchFieldShortcut),
            entry("Filter history by type", &AppPreferences::filterHistoryByTypeShortcut),
            entry("Open settings", &AppPreferences::openSettingsShortcut),
        };
    case Group::itemActions: {
        // A row for each key of the item commands, titled by the descriptor that names it, in the order the
        // preferences record declares the keys.
        QList<ShortcutEntry> rows;
        QList<std::ptrdiff_t> places;
        for (const ItemCommandDescriptor &descriptor : itemCommandDescriptors()) {
            if (!descriptor.shortcut || !descriptor.shortcutTitle)
                continue;
            const std::ptrdiff_t place = placeInRecord(descriptor.shortcut);
            const auto before = std::upper_bound(places.cbegin(), places.cend(), place);
            rows.insert(before - places.cbegin(), entry(descriptor.shortcutTitle, descriptor.shortcut));
            places.insert(before - places.cbegin(), place);
        }
        return rows;
    }
    }
    return {};
}

QList<ShortcutSettingsView::ShortcutEntry> ShortcutSettingsView::allEntries()
{
    return entries(Group::global) + entries(Group::navigation) + entries(Group::itemActions);
}

std::optional<QString> ShortcutSettingsView::conflictingActionTitle(
    const QString &candidate, QString AppPreferences::*excluding) const
{
    QList<ShortcutConflicts::Assignment> assignments;
    const AppPreferences &preferences = m_model.preferences();
    for (const ShortcutEntry &entry : allEntries()) {
        if (entry.field != excluding)
            assignments.append({entry.title, preferences.*entry.field});
    }
    return ShortcutConflicts::conflictingTitle(candidate, assignments);
}

ShortcutRow *ShortcutSettingsView::row(QString AppPreferences::*field) const
{
    const qsizetype index = m_fields.indexOf(field);
    return index < 0 ? nullptr : m_rows.at(index);
}

void ShortcutSettingsView::preferencesChanged(const AppPreferences &preferences)
{
    for (ShortcutRow *row : std::as_const(m_rows))
        row->refresh();
    if (m_applying || !isVisible())
        return;
    const AppPreferences current = preferences.withoutWindowFrames();
    if (current == m_applied)
        return;
    m_applied = current;
    m_applying = true;
    m_coordinator.applyPreferences();
    m_applied = m_model.preferences().withoutWindowFrames();
    m_applying = false;
}

void ShortcutSettingsView::setRecording(bool recording)
{
    const int before = m_recordingRows;
    m_recordingRows = std::max(0, m_recordingRows + (recording ? 1 : -1));
    if ((before == 0) != (m_recordingRows == 0))
        m_coordinator.setGlobalShortcutsSuspended(m_recordingRows > 0);
}
