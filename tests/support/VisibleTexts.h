#pragma once
// Every text a window shows its user, and those it cuts off: for the tests that
// look at a window in another language.
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QWidget>

#include <vector>

namespace l10n::test {

struct VisibleText {
    QString where; // the widget's class and name, and what the text is
    QString text;
};

namespace detail {

inline QString Where(const QObject* object, const char* what) {
    return QStringLiteral("%1 '%2' %3")
        .arg(QLatin1String(object->metaObject()->className()), object->objectName(),
             QLatin1String(what));
}

inline void AddText(std::vector<VisibleText>& texts, const QObject* object, const char* what,
                    const QString& text) {
    if (!text.trimmed().isEmpty())
        texts.push_back({Where(object, what), text});
}

inline void AddActions(std::vector<VisibleText>& texts, const QList<QAction*>& actions) {
    for (const QAction* action : actions) {
        if (action->isSeparator())
            continue;
        AddText(texts, action, "text", action->text());
        // Without one of its own an action's tooltip is its text less '&' and "...".
        const QString ownTip =
            action->toolTip() == QString(action->text()).remove(QStringLiteral("...")).remove(u'&')
                ? QString()
                : action->toolTip();
        AddText(texts, action, "tooltip", ownTip);
        if (action->menu())
            AddActions(texts, action->menu()->actions());
    }
}

// A combo's items are texts unless the user types the value (an editable combo:
// device paths and the like) or they are numbers (rates, ports).
inline bool ItemsAreTexts(const QComboBox* combo) {
    if (combo->isEditable())
        return false;
    for (int i = 0; i < combo->count(); ++i) {
        bool number = false;
        combo->itemText(i).toDouble(&number);
        if (!number)
            return true;
    }
    return false;
}

} // namespace detail

// The window's title, its labels, buttons, placeholders, tooltips, group and tab
// titles, text items of combos, its actions and the menus of its menu bars.
// Field values and logs are data, not texts of the program: they are left out.
inline std::vector<VisibleText> VisibleTexts(QWidget* window) {
    std::vector<VisibleText> texts;
    detail::AddText(texts, window, "window title", window->windowTitle());
    detail::AddActions(texts, window->actions());
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (const QWidget* widget : widgets) {
        if (widget != window && !widget->isVisibleTo(window))
            continue;
        detail::AddText(texts, widget, "tooltip", widget->toolTip());
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            detail::AddText(texts, label, "text", label->text());
        else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            detail::AddText(texts, button, "text", button->text());
        else if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
            detail::AddText(texts, edit, "placeholder", edit->placeholderText());
        else if (const auto* group = qobject_cast<const QGroupBox*>(widget))
            detail::AddText(texts, group, "title", group->title());
        else if (const auto* menus = qobject_cast<const QMenuBar*>(widget))
            detail::AddActions(texts, menus->actions());
        if (const auto* combo = qobject_cast<const QComboBox*>(widget);
            combo && detail::ItemsAreTexts(combo)) {
            for (int i = 0; i < combo->count(); ++i)
                detail::AddText(texts, combo, "item", combo->itemText(i));
        }
        if (const auto* tabs = qobject_cast<const QTabWidget*>(widget)) {
            for (int i = 0; i < tabs->count(); ++i)
                detail::AddText(texts, tabs, "tab", tabs->tabText(i));
        }
    }
    return texts;
}

// The shown labels and buttons whose text needs more width than they have.
inline std::vector<VisibleText> CutOffTexts(QWidget* window) {
    std::vector<VisibleText> cut;
    for (const QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisible())
            continue;
        const auto* label = qobject_cast<const QLabel*>(widget);
        const auto* button = qobject_cast<const QAbstractButton*>(widget);
        if ((!label || label->wordWrap()) && !button)
            continue;
        if (widget->sizeHint().width() > widget->width())
            cut.push_back({detail::Where(widget, "text"), label ? label->text() : button->text()});
    }
    return cut;
}

} // namespace l10n::test
