/*
 * Supplies the settings server's host, fixed at compile time by LUMO_SETTINGS_HOST.
 */
#include "app/Form1.h"

QString BuildSettingsHost()
{
    return QStringLiteral(LUMO_SETTINGS_HOST);
}
