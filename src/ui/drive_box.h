#pragma once

#include <QComboBox>
#include <QString>
#include <QVector>
#include <functional>

#include "platform/drives.h"

// `playlistenlaufwerk`: the mounted volumes, each item "ROOT\tDISPLAY NAME", 16 pixels high.
// The list is filled anew each time it opens, so that a volume mounted later appears, and
// it opens within the screen.
class DriveBox : public QComboBox {
    Q_OBJECT
public:
    explicit DriveBox(QWidget* parent);
    // The chosen entry's text, empty until a drive is picked.
    QString chosenText() const;
    // The drive of the chosen entry: the text before the Tab.
    QString chosenDrive() const;

    // Where the volumes come from (the mounted ones unless a test says otherwise).
    std::function<QVector<qv::Drive>()> listDrives;
    // Fills the list from listDrives; the chosen drive stays chosen while it is listed.
    void fillDrives();
    void showPopup() override;
};
