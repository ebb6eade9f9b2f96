#pragma once
// The channel button of the main window, built from its saved design.
#include "controls/buttonex/ButtonEx.h"

// The design file of ButtonEx1 among the program's pictures.
QString ButtonEx1DesignFile();

// Creates a ButtonEx under parent and restores it from a design file as the
// host does at run time: its recorded size (_extentx/_extenty, HiMetric), then
// ReadProperties. A missing or partly unreadable design leaves defaults.
ButtonEx *LoadButtonEx(QWidget *parent, const QString &designFile);

// ButtonEx1 from res/ButtonEx1.design, named "ButtonEx1".
ButtonEx *LoadButtonEx1(QWidget *parent);
