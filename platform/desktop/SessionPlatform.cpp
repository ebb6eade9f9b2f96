/*
 * Chooses the platform from the session's environment and keeps it in QT_QPA_PLATFORM only from
 * constructor to destructor, so programs started afterwards do not inherit it.
 */
#include "platform/desktop/SessionPlatform.h"

#include <QtGlobal>

QByteArray ChoosePlatform(const QByteArray &userChoice, const QByteArray &display, const QByteArray &waylandDisplay)
{
    if (!userChoice.isEmpty())
        return userChoice;
    if (!display.isEmpty())
        return QByteArrayLiteral("xcb");
    if (!waylandDisplay.isEmpty())
        return QByteArrayLiteral("wayland");
    return {};
}

SessionPlatform::SessionPlatform()
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return; // the user's, or the toolkit's default: left alone
    const QByteArray platform = ChoosePlatform({}, qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY"));
    if (platform.isEmpty())
        return;
    qputenv("QT_QPA_PLATFORM", platform);
    set_ = true;
}

SessionPlatform::~SessionPlatform()
{
    // Removed only if the constructor wrote it: a variable that was already set, even to an empty
    // value, stays.
    if (set_)
        qunsetenv("QT_QPA_PLATFORM");
}
