#pragma once
// What a screen reader is told about the program's self-drawn controls and
// windows. The marks, hot spots, knob and skinned button are pictures to the
// toolkit; here each is given what it is to the person who cannot see it (a
// button with a press action, a slider with a value, a dialog, a
// notification), without changing how it looks. A window marks its controls
// once, after making them; the interfaces read the marked control's current
// state on every question, so nothing here has to be kept up to date by hand
// except the events that tell a reader something changed.
//
// The interfaces come from one factory, installed once the QApplication
// exists (the toolkit's own factory for its widget classes is installed with
// the application; ours, installed after it, is asked first).
#include <QAccessible>
#include <QString>

#include <functional>

class QWidget;

namespace Accessible {

// Installs the factory; later calls do nothing. Marking a control installs it too.
void Install();

// A control a person presses: role `role` (a push button unless told
// otherwise), named by its accessible name, else its tooltip, else its
// text; its press action (and the keyboard's, where the control takes it)
// runs `press`.
void MarkButton(QWidget *control, std::function<void()> press, QAccessible::Role role = QAccessible::Button);
// A button that shows a state (the lit play or stop mark): checkable, and
// checked while `lit`. Sends the state change when it changes.
void SetLit(QWidget *control, bool lit);

// A slider from `minimum` to `maximum`: `value` reads the value in force,
// `setValue` asks for one (the control may settle on a value nearby).
struct Range {
    int minimum = 0;
    int maximum = 100;
    int step = 1;
};
void MarkSlider(QWidget *control, Range range, std::function<int()> value, std::function<void(int)> setValue);
// The slider's value changed, whoever changed it.
void ValueChanged(QWidget *control);

// A window (or a part of one) in the role it plays: the main window a
// Window, the About window a Dialog, the notice a Notification. Its name is
// its accessible name, else its title.
void MarkWindow(QWidget *window, QAccessible::Role role);

// A Notification marked so appears to a screen reader (again), which then
// speaks it: its name and description as they are now.
void Appear(QWidget *notification);

// The control's name (its tooltip, where that names it) changed.
void NameChanged(QWidget *control);

} // namespace Accessible
