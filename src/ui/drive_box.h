#pragma once

#include <QComboBox>
#include <QString>
#include <QVector>
#include <functional>

#include "platform/drives.h"

// `playlistenlaufwerk`: the mounted volumes, each item "ROOT\tDISPLAY NAME", 16 pixels high.
// The list is filled anew each time it opens, so that a volume mounted later appears, and
// it opens within the screen, wide enough to show each entry whole where the screen allows.
// A name too long for the box or the list is cut at its end, so that its beginning, the
// mount root, stays readable.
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
    // The text the closed box shows: the chosen entry, cut at its end to the room there is.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QRect textRoom() const;
};
