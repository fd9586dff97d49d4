#pragma once

#include <QMap>
#include <QString>

// A company's text settings, key to value, as every reader takes them (keys beginning "blob_" excluded).
using SettingsMap = QMap<QString, QString>;
