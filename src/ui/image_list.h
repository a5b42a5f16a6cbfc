#pragma once

#include <QIcon>
#include <QVector>

// `ImageList1`: 24 icons numbered from 1.
QVector<QIcon> loadImageList();

// Registers the compiled-in pictures (":/_QVBMP", ":/_DRUMSETICO" ...). They sit in a static
// library, so whoever uses them without a main window calls this first; loadImageList() and
// the main window do it themselves.
void qvInitResources();
