#include "SearchSuggestionsPopup.h"

#include "Localization.h"
#include "WindowColors.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTextLayout>

#include <cmath>

namespace {

QFont rowFont(bool bold)
{
    QFont font;
    font.setPixelSize(14);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

} // namespace

class SearchSuggestionsPanel;

// The panel: rows painted from the popup's list, hover and clicks reported back.
class SearchSuggestionsPanel final : public QWidget
{
    Q_OBJECT

public:
    explicit SearchSuggestionsPanel(SearchSuggestionsPopup &popup)
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), m_popup(popup)
    {
        relabel();
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TranslucentBackground);
        setMouseTracking(true);
        setFocusPolicy(Qt::NoFocus);
    }

    int rowAt(const QPointF &point) const
    {
        const int row = int(
            std::floor((point.y() - SearchSuggestionsPopup::verticalPadding) / SearchSuggestionsPopup::rowHeight));
        return row >= 0 && row < m_popup.suggestions().size() ? row : -1;
    }

    SearchSuggestionsPopup &popup() const { return m_popup; }
    void relabel() { setAccessibleName(localized(QStringLiteral("Search suggestions"))); }
    QRect rowRect(int row) const
    {
        return QRect(0, SearchSuggestionsPopup::verticalPadding + row * SearchSuggestionsPopup::rowHeight, width(),
            SearchSuggestionsPopup::rowHeight);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // The rounded shape also where no compositor blends the corners away.
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 10, 10);
        setMask(QRegion(shape.toFillPolygon().toPolygon()));
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPalette &colors = palette();
        QPainterPath outline;
        outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        painter.fillPath(outline, colors.color(QPalette::Window));
        painter.setPen(QPen(WindowColors::isDark(colors) ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 40), 1));
        painter.drawPath(outline);

        const QList<SearchSuggestion> &suggestions = m_popup.suggestions();
        for (int row = 0; row < suggestions.size(); ++row) {
            const QRectF rowRect(0, SearchSuggestionsPopup::verticalPadding + row * SearchSuggestionsPopup::rowHeight,
                width(), SearchSuggestionsPopup::rowHeight);
            const bool highlighted = row == m_popup.selectedIndex();
            if (highlighted) {
                QPainterPath shape;
                shape.addRoundedRect(rowRect.adjusted(4, 1, -4, -1), 6, 6);
                painter.fillPath(shape, colors.color(QPalette::Highlight));
            }
            const SearchSuggestion &suggestion = suggestions.at(row);
            const QRectF imageRect(12, rowRect.top() + std::round((rowRect.height() - 16) / 2), 16, 16);
            if (!suggestion.token.image.isNull()) {
                // A type's symbol is drawn in the accent colour, which is also the highlight's: on the highlight it
                // takes the highlighted text's colour. Tag dots and application icons keep their own colours.
                if (highlighted && suggestion.token.kind.isContentType()) {
                    QImage tinted = suggestion.token.image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
                    QPainter tint(&tinted);
                    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
                    tint.fillRect(tinted.rect(), colors.color(QPalette::HighlightedText));
                    tint.end();
                    painter.drawImage(imageRect, tinted);
                } else {
                    painter.drawImage(imageRect, suggestion.token.image);
                }
            }

            // The title with the matched part in bold, cut at its end.
            const QString &title = suggestion.token.title;
            QTextLayout layout(title, rowFont(false));
            QList<QTextLayout::FormatRange> formats;
            if (suggestion.matchRange && suggestion.matchRange->first >= 0
                && suggestion.matchRange->first + suggestion.matchRange->second <= title.size()) {
                QTextCharFormat bold;
                bold.setFontWeight(QFont::Bold);
                formats.append({int(suggestion.matchRange->first), int(suggestion.matchRange->second), bold});
            }
            layout.setFormats(formats);
            layout.beginLayout();
            QTextLine line = layout.createLine();
            const qreal available = qMax(0.0, width() - 48.0);
            line.setLineWidth(1e6);
            layout.endLayout();
            painter.setPen(highlighted ? colors.color(QPalette::HighlightedText) : WindowColors::label(colors));
            painter.save();
            painter.setClipRect(QRectF(36, rowRect.top(), available, rowRect.height()));
            layout.draw(&painter, QPointF(36, rowRect.top() + std::round((rowRect.height() - line.height()) / 2)));
            painter.restore();
        }
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        const int row = rowAt(event->position());
        if (row >= 0 && row != m_popup.selectedIndex())
            m_popup.highlight(row);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        event->accept();
        const int row = rowAt(event->position());
        if (row >= 0 && m_popup.onSelect)
            m_popup.onSelect(m_popup.suggestions().at(row));
    }

private:
    SearchSuggestionsPopup &m_popup;
};

namespace {

// One suggestion of the list, named by its title; selected while it is highlighted.
class SuggestionAccessible final : public QAccessibleInterface
{
public:
    SuggestionAccessible(SearchSuggestionsPanel *panel, int row) : m_panel(panel), m_row(row) { }

    bool isValid() const override { return m_panel && m_row < m_panel->popup().suggestions().size(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_panel ? m_panel->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_panel.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QString text(QAccessible::Text type) const override
    {
        return type == QAccessible::Name && isValid() ? m_panel->popup().suggestions().at(m_row).token.title
                                                      : QString();
    }
    void setText(QAccessible::Text, const QString &) override { }
    QRect rect() const override
    {
        if (!isValid())
            return QRect();
        return m_panel->rowRect(m_row).translated(m_panel->mapToGlobal(QPoint(0, 0)));
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        state.invisible = !m_panel->isVisible();
        state.selectable = true;
        state.selected = m_row == m_panel->popup().selectedIndex();
        state.readOnly = true;
        return state;
    }

private:
    QPointer<SearchSuggestionsPanel> m_panel;
    int m_row;
};

// The panel: a list of the suggestions, each kept under one id until the list is shown again.
class PanelAccessible final : public QAccessibleWidget
{
public:
    explicit PanelAccessible(SearchSuggestionsPanel *panel) : QAccessibleWidget(panel, QAccessible::List) { }
    ~PanelAccessible() override { forgetChildren(); }

    SearchSuggestionsPanel *panel() const { return static_cast<SearchSuggestionsPanel *>(object()); }

    int childCount() const override { return int(panel()->popup().suggestions().size()); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        if (index < m_children.size())
            return QAccessible::accessibleInterface(m_children.at(index));
        while (m_children.size() <= index) {
            m_children.append(
                QAccessible::registerAccessibleInterface(new SuggestionAccessible(panel(), int(m_children.size()))));
        }
        return QAccessible::accessibleInterface(m_children.at(index));
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (qsizetype index = 0; index < m_children.size(); ++index) {
            if (QAccessible::accessibleInterface(m_children.at(index)) == child)
                return int(index);
        }
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        return child(panel()->rowAt(panel()->mapFromGlobal(QPoint(x, y))));
    }
    QAccessibleInterface *focusChild() const override { return child(panel()->popup().selectedIndex()); }

    void forgetChildren()
    {
        for (const QAccessible::Id id : std::as_const(m_children))
            QAccessible::deleteAccessibleInterface(id);
        m_children.clear();
    }

private:
    mutable QList<QAccessible::Id> m_children;
};

QAccessibleInterface *panelFactory(const QString &className, QObject *object)
{
    if (object && className == QLatin1String(SearchSuggestionsPanel::staticMetaObject.className()))
        return new PanelAccessible(static_cast<SearchSuggestionsPanel *>(object));
    return nullptr;
}

// Tells assistive technology that the suggestions were listed anew (the old entries are gone), or that the
// highlight moved to a row.
void announceRows(SearchSuggestionsPanel &panel)
{
    if (!QAccessible::isActive())
        return;
    if (auto *list = static_cast<PanelAccessible *>(QAccessible::queryAccessibleInterface(&panel)))
        list->forgetChildren();
    QAccessibleTableModelChangeEvent reset(&panel, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&reset);
}

void announceHighlight(SearchSuggestionsPanel &panel, int row)
{
    if (!QAccessible::isActive() || !panel.isVisible() || row < 0 || row >= panel.popup().suggestions().size())
        return;
    QAccessibleEvent event(&panel, QAccessible::SelectionAdd);
    event.setChild(row);
    QAccessible::updateAccessibility(&event);
}

} // namespace

void SearchSuggestionsPopup::installAccessibility()
{
    // Qt adds a factory once, however often it is installed.
    QAccessible::installFactory(panelFactory);
}

SearchSuggestionsPopup::SearchSuggestionsPopup(QObject *parent) : QObject(parent) { }

SearchSuggestionsPopup::~SearchSuggestionsPopup() = default;

QWidget *SearchSuggestionsPopup::panel() const
{
    return m_panel.get();
}

void SearchSuggestionsPopup::relabel()
{
    if (m_panel)
        m_panel->relabel();
}

QRect SearchSuggestionsPopup::frame(const QList<SearchSuggestion> &suggestions, const QRect &anchorRect,
    const std::optional<QRect> &availableScreenArea)
{
    const QFontMetricsF bold(rowFont(true));
    int widest = 0;
    for (const SearchSuggestion &suggestion : suggestions)
        widest = qMax(widest, int(std::ceil(bold.horizontalAdvance(suggestion.token.title))));
    const int width = qBound(120, widest + 54, 340);
    const int height = int(suggestions.size()) * rowHeight + 2 * verticalPadding;
    int x = anchorRect.left() - 36; // the titles line up with the text above
    int y = anchorRect.top() + anchorRect.height() + 6;
    if (availableScreenArea) {
        const QRect &area = *availableScreenArea;
        x = qMin(area.left() + area.width() - width - 4, qMax(x, area.left() + 4));
        y = qMin(y, area.top() + area.height() - 4 - height);
    }
    return QRect(x, y, width, height);
}

void SearchSuggestionsPopup::show(
    const QList<SearchSuggestion> &suggestions, const QRect &anchorRect, QWidget *parentWindow)
{
    if (suggestions.isEmpty()) {
        hide();
        return;
    }
    std::optional<SearchToken> remembered;
    if (m_selectedIndex >= 0 && m_selectedIndex < m_suggestions.size())
        remembered = m_suggestions.at(m_selectedIndex).token;
    m_suggestions = suggestions;
    m_selectedIndex = 0;
    if (remembered) {
        for (int i = 0; i < m_suggestions.size(); ++i) {
            if (m_suggestions.at(i).token == *remembered) {
                m_selectedIndex = i;
                break;
            }
        }
    }
    if (!m_panel)
        m_panel = std::make_unique<SearchSuggestionsPanel>(*this);
    if (parentWindow)
        m_panel->setPalette(parentWindow->palette());

    std::optional<QRect> area;
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen->geometry().intersects(anchorRect)) {
            area = screen->availableGeometry();
            break;
        }
    }
    m_panel->setGeometry(frame(m_suggestions, anchorRect, area));
    m_panel->update();
    announceRows(*m_panel);
    if (!m_panel->isVisible())
        m_panel->show();
    announceHighlight(*m_panel, m_selectedIndex);
}

void SearchSuggestionsPopup::hide()
{
    if (m_panel)
        m_panel->hide();
}

bool SearchSuggestionsPopup::isVisible() const
{
    return m_panel && m_panel->isVisible();
}

std::optional<SearchSuggestion> SearchSuggestionsPopup::highlightedSuggestion() const
{
    if (!isVisible() || m_selectedIndex < 0 || m_selectedIndex >= m_suggestions.size())
        return std::nullopt;
    return m_suggestions.at(m_selectedIndex);
}

void SearchSuggestionsPopup::moveHighlight(HistorySelectionDirection direction)
{
    if (m_suggestions.isEmpty())
        return;
    const int count = int(m_suggestions.size());
    const int step = direction == HistorySelectionDirection::down ? 1 : -1;
    highlight(((m_selectedIndex + step) % count + count) % count);
}

void SearchSuggestionsPopup::highlight(int index)
{
    if (index < 0 || index >= m_suggestions.size())
        return;
    m_selectedIndex = index;
    if (m_panel) {
        m_panel->update();
        announceHighlight(*m_panel, index);
    }
}

#include "SearchSuggestionsPopup.moc"
