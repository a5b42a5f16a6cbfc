/*
 * Loads the icons compiled into the program as one list, numbered from 1, with index 0 left as an
 * empty icon.
 */
#include "ui/image_list.h"

#include <QString>

// The compiled-in pictures live in a static library; the linker keeps them only when asked.
static void initResources() { Q_INIT_RESOURCE(resources); }

void qvInitResources() {
    // A function-local static, so the resources are registered once, on the first call.
    static const bool done = (initResources(), true);
    (void)done;
}

QVector<QIcon> loadImageList() {
    qvInitResources();
    static const char* const kNames[24] = {
        "_ARW02DNICO", "_ARW02LTICO", "_ARW02RTICO",           "_ARW02UPICO", "_ARW03DNICO",  "_ARW03LTICO",
        "_ARW03RTICO", "_ARW03UPICO", "_DENTRODESUPC-MIPCICO", "_9500ICO",    "_TERMINL1ICO", "_SCAN3ICO",
        "_CD01BICO",   "_PIANOICO",   "_AUDIOCDICO",           "_DRUMSETICO", "_NSA_12ICO",   "_NS_1ICO",
        "_NS_2ICO",    "_VIEW06HICO", "_BINOC02AICO",          "_MAG01AICO",  "_MAG06AICO",   "_BINOC02AICO"};
    // 25 slots for 24 names: slot 0 stays a null icon.
    QVector<QIcon> icons(25);
    for (int i = 0; i < 24; ++i) icons[i + 1] = QIcon(QString(":/") + kNames[i]);
    return icons;
}
