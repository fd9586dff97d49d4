#pragma once

#include <QString>

// The user's Documents folder as the platform reports it (the home folder when it reports none).
QString documentsFolder();
