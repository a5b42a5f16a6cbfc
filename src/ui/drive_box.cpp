/*
 * Shows the mounted volumes in a combo box whose entries are all 16 pixels high. fillDrives runs
 * in the constructor and again before every popup, rebuilding the items from listDrives and
 * keeping the previous choice by its root. showPopup then widens the list and keeps it on the
 * screen. paintEvent draws the closed box with the chosen text cut to fit. chosenDrive relies on
 * each item text being root, Tab, display name.
 */
#include "ui/drive_box.h"

#include <QAbstractItemView>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>

namespace {

// Entries of one height, whatever the font and the style.
class FixedHeightDelegate : public QStyledItemDelegate {
public:
    FixedHeightDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), height_);
    }

private:
    int height_;
};

constexpr int kDriveEntryHeight = 16;

}  // namespace

DriveBox::DriveBox(QWidget* parent) : QComboBox(parent), listDrives(qv::mountedDrives) {
    setIconSize(QSize(16, 16));
    // The delegate is parented to the box, which deletes it.
    setItemDelegate(new FixedHeightDelegate(kDriveEntryHeight, this));
    view()->setTextElideMode(Qt::ElideRight);
    fillDrives();
    // Clearing and refilling leave no entry chosen, so chosenText stays empty until the user picks
    // one.
    setCurrentIndex(-1);
    // The whole entry under the pointer, also when the box shows only its beginning.
    connect(this, &QComboBox::currentIndexChanged, this, [this] { setToolTip(chosenText().replace('\t', "  ")); });
}

void DriveBox::fillDrives() {
    // Read before clear(), which drops the current entry; with "D:" chosen and "D:\tData" now
    // second, keep becomes 1.
    const QString chosen = chosenDrive();
    const QIcon fixed = style()->standardIcon(QStyle::SP_DriveHDIcon);
    const QIcon removable = style()->standardIcon(QStyle::SP_DriveFDIcon);
    clear();
    // An unset listDrives gives an empty list.
    for (const qv::Drive& drive : listDrives ? listDrives() : QVector<qv::Drive>())
        addItem(drive.removable ? removable : fixed, drive.root + "\t" + drive.displayName);
    int keep = -1;
    // If a root appears twice, the later entry is chosen.
    for (int i = 0; i < count() && !chosen.isEmpty(); ++i)
        if (itemText(i).section('\t', 0, 0) == chosen) keep = i;
    setCurrentIndex(keep);
}

void DriveBox::showPopup() {
    fillDrives();
    QComboBox::showPopup();
    // The box stands at the window's right edge; its list must not run past the screen's.
    QWidget* popup = view()->window();
    // Skips adjusting when the list has no window of its own or the box has no screen.
    if (!popup || popup == window() || !screen()) return;
    const QRect room = screen()->availableGeometry();
    QRect g = popup->geometry();
    // Wide enough for the longest entry, as far as the screen allows.
    const int scrollBar = view()->verticalScrollBar()->isVisible() ? view()->verticalScrollBar()->width() : 0;
    // What the popup adds around the viewport apart from the scroll bar, so the widened width
    // below still fits the longest entry.
    const int frame = popup->width() - view()->viewport()->width() - scrollBar;
    g.setWidth(std::max(g.width(), view()->sizeHintForColumn(0) + frame + scrollBar));
    // Capped to the screen first, so the moves below can bring both edges inside it.
    g.setWidth(std::min(g.width(), room.width()));
    g.setHeight(std::min(g.height(), room.height()));
    if (g.right() > room.right()) g.moveRight(room.right());
    if (g.left() < room.left()) g.moveLeft(room.left());
    if (g.bottom() > room.bottom()) g.moveBottom(room.bottom());
    if (g.top() < room.top()) g.moveTop(room.top());
    if (g != popup->geometry()) popup->setGeometry(g);
}

QString DriveBox::chosenText() const { return currentIndex() >= 0 ? currentText() : QString(); }

QString DriveBox::chosenDrive() const { return chosenText().section('\t', 0, 0); }

QRect DriveBox::textRoom() const {
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    QRect r = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    // Leaves out the icon and a 4-pixel gap after it.
    if (!opt.currentIcon.isNull()) r.setLeft(r.left() + opt.iconSize.width() + 4);
    return r.adjusted(1, 0, -1, 0);
}

QString DriveBox::shownText() const {
    return fontMetrics().elidedText(chosenText(), Qt::ElideRight, textRoom().width());
}

void DriveBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    // The frame and arrow are drawn first; the label then gets the elided text instead of the full
    // item text.
    opt.currentText = shownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
}
