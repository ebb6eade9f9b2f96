#include "platform/desktop/AccessibleControls.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace Accessible {
namespace {

// What a marked control is to a screen reader.
struct Mark {
    QAccessible::Role role = QAccessible::Button;
    std::function<void()> press;              // buttons
    std::optional<bool> lit;                  // buttons that show a state
    std::optional<Range> range;               // sliders
    std::function<int()> value;               // sliders
    std::function<void(int)> setValue;        // sliders
};

QHash<const QObject *, Mark> &Marks()
{
    static QHash<const QObject *, Mark> marks;
    return marks;
}

const Mark *MarkOf(const QObject *object)
{
    const auto found = Marks().constFind(object);
    return found == Marks().cend() ? nullptr : &*found;
}

// One interface for every marked control: it reads the control and its mark
// on each question.
class MarkedControl final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    MarkedControl(QWidget *widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        const Mark *mark = MarkOf(object());
        if (type == QAccessible::ValueInterface && mark && mark->range)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        // The name the window gave it; else what its tooltip or text says it is.
        QString name = QAccessibleWidget::text(t);
        if (name.isEmpty())
            name = widget()->toolTip();
        if (name.isEmpty())
            if (const auto *label = qobject_cast<const QLabel *>(widget()))
                name = label->text();
        return name;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // A notification inside a window (never drawn, spoken when it
        // appears) is there whenever its window is.
        if (role() == QAccessible::Notification && !widget()->isWindow())
            s.invisible = !widget()->window()->isVisible();
        if (const Mark *mark = MarkOf(object()); mark && mark->lit) {
            s.checkable = true;
            s.checked = *mark->lit;
        }
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (const Mark *mark = MarkOf(object()); mark && mark->press)
            names << pressAction();
        if (const Mark *mark = MarkOf(object()); mark && mark->range)
            names << increaseAction() << decreaseAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &name) override
    {
        const Mark *mark = MarkOf(object());
        if (!mark) {
            QAccessibleWidget::doAction(name);
            return;
        }
        // Run from the event loop, as a click would: a press may open a modal
        // box, and the screen reader's call must not wait for its answer.
        QPointer<QObject> target = object();
        if (name == pressAction() && mark->press) {
            QMetaObject::invokeMethod(
                object(), [target, press = mark->press] { if (target) press(); }, Qt::QueuedConnection);
        } else if ((name == increaseAction() || name == decreaseAction()) && mark->range) {
            const int by = name == increaseAction() ? mark->range->step : -mark->range->step;
            setCurrentValue(mark->value() + by);
        } else {
            QAccessibleWidget::doAction(name);
        }
    }

    // QAccessibleValueInterface
    QVariant currentValue() const override
    {
        const Mark *mark = MarkOf(object());
        return mark && mark->value ? QVariant(mark->value()) : QVariant();
    }
    void setCurrentValue(const QVariant &value) override
    {
        const Mark *mark = MarkOf(object());
        if (!mark || !mark->range)
            return;
        mark->setValue(std::clamp(qRound(value.toDouble()), mark->range->minimum, mark->range->maximum));
    }
    QVariant maximumValue() const override { return rangeOf().maximum; }
    QVariant minimumValue() const override { return rangeOf().minimum; }
    QVariant minimumStepSize() const override { return rangeOf().step; }

private:
    Range rangeOf() const
    {
        const Mark *mark = MarkOf(object());
        return mark && mark->range ? *mark->range : Range{};
    }
};

QAccessibleInterface *Factory(const QString &, QObject *object)
{
    const Mark *mark = MarkOf(object);
    if (!mark || !object->isWidgetType())
        return nullptr;
    return new MarkedControl(static_cast<QWidget *>(object), mark->role);
}

// Records the mark; an interface the toolkit made for the control before it
// was marked is dropped, so that the next question gets ours.
void Record(QWidget *control, Mark mark)
{
    Install();
    const bool first = !Marks().contains(control);
    Marks().insert(control, std::move(mark));
    if (first)
        QObject::connect(control, &QObject::destroyed, [control] { Marks().remove(control); });
    // (The toolkit makes an interface for a control as soon as the control
    // sends its first event, a name set, whether or not a reader listens.)
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(control);
    if (iface && !dynamic_cast<MarkedControl *>(iface))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

} // namespace

void Install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(Factory);
}

void MarkButton(QWidget *control, std::function<void()> press, QAccessible::Role role)
{
    Mark mark = Marks().value(control);
    mark.role = role;
    mark.press = std::move(press);
    Record(control, std::move(mark));
}

void SetLit(QWidget *control, bool lit)
{
    const auto found = Marks().find(control);
    if (found == Marks().end())
        return;
    Mark &mark = *found;
    if (mark.lit == lit)
        return;
    const bool known = mark.lit.has_value();
    mark.lit = lit;
    // Readers keep the states they were told; the first one tells them it can be checked.
    QAccessible::State changed;
    changed.checked = true;
    changed.checkable = !known;
    QAccessibleStateChangeEvent event(control, changed);
    QAccessible::updateAccessibility(&event);
}

void MarkSlider(QWidget *control, Range range, std::function<int()> value, std::function<void(int)> setValue)
{
    Mark mark;
    mark.role = QAccessible::Slider;
    mark.range = range;
    mark.value = std::move(value);
    mark.setValue = std::move(setValue);
    Record(control, std::move(mark));
}

void ValueChanged(QWidget *control)
{
    const Mark *mark = MarkOf(control);
    if (!mark || !mark->value)
        return;
    QAccessibleValueChangeEvent event(control, mark->value());
    QAccessible::updateAccessibility(&event);
}

void MarkWindow(QWidget *window, QAccessible::Role role)
{
    Mark mark;
    mark.role = role;
    Record(window, std::move(mark));
}

void Appear(QWidget *notification)
{
    QAccessibleEvent event(notification, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&event);
}

void NameChanged(QWidget *control)
{
    // (Its description, the same tooltip, is not sent: this toolkit's
    // description events reach no reader whole.)
    QAccessibleEvent event(control, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

} // namespace Accessible
