// The controls of the main window that Qt does not offer as they are needed: the data grid
// bound to a table or to the found list (found_list.h), the picture box, the drive box, the
// image list and the playback timer.
#pragma once

#include <QColor>
#include <QComboBox>
#include <QFrame>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QTimer>
#include <QVector>
#include <functional>
#include <string>
#include <vector>

#include "platform/drives.h"
#include "ui/found_list.h"

class QScrollBar;
class QTableView;
namespace xbase {
class Engine;
class Table;
}

// ---------------------------------------------------------------------------------------
// One row being drawn, handed to a column's image query.
class GridRow {
public:
    virtual ~GridRow() = default;
    virtual std::string text(const std::string& field) const = 0;  // stored bytes
    virtual bool logical(const std::string& field) const = 0;
};

struct GridColumn {
    QString name;      // the column's control name, e.g. "mp3name"
    QString caption;   // header text
    QString field;     // field of the data source
    int width = 100;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QColor textColor;  // invalid: the grid's colour
    bool fixed = false;  // can be neither resized nor moved
    // Image per row (0 = none), asked while the row is drawn.
    std::function<int(const GridRow&)> queryImageIndex;
    // Header click (button released on the header without drag or resize).
    std::function<void()> headerClick;
};

// A data grid with a small title bar above its column headers. It shows the current record
// of its data source as the highlighted row and moves the data source when the user moves
// the row. It takes every key itself: typed characters go to onChar (Windows-1252 code,
// Enter = 13), every key press also goes to onGetDlgCode (virtual-key code, see keys.h)
// before the grid's own movement keys; Tab and Shift+Tab move between the visible grids.
class DataGrid : public QFrame {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent, const QString& objectName);
    ~DataGrid() override;

    void bindTable(xbase::Engine* engine, const QString& alias);
    void bindFoundList(FoundList* list);
    void addColumn(const GridColumn& column);
    void setImages(const QVector<QIcon>* images);  // numbered from 1
    void setColours(const QColor& text, const QColor& highlightBack, const QColor& highlightText);

    // The first column stays in place when the grid scrolls sideways.
    void setFrozenFirstColumn(bool on);
    QTableView* frozenColumnView() const;  // nullptr without a frozen column

    // The vertical scroll bar shows the position in the table from 0 to 100 instead of rows.
    void setRelativeScrollBar(bool on);
    QScrollBar* relativeScrollBar() const;  // nullptr unless set

    void setCaption(const QString& caption);
    QString caption() const;
    // Redisplay from the data source; the highlighted row follows its current record.
    void refresh();
    // Moves the data source one record (row) on and the highlighted row with it. At the end
    // the table stands past its last record (the next refresh shows its last record) and
    // the found list stays on its last row with its end flag set.
    void skipRow();
    // Gives the grid the focus; its onSetFocus runs at once, also while the window is not
    // the active one (Qt then sends no focus event). It runs once, for the grid that got the
    // focus: when the control losing the focus hands it to another grid on the way, only
    // that grid's handler runs.
    void takeFocus(Qt::FocusReason reason = Qt::OtherFocusReason);

    QTableView* view() const;
    int rowCount() const;
    int currentRowIndex() const;  // 0-based row shown highlighted, -1 for none
    void setCurrentRowIndex(int row);  // as a click on that row

    // Events.
    std::function<void()> onSetFocus;
    std::function<void()> onClick;
    std::function<void()> onDblClk;
    std::function<void(int charCode)> onChar;
    std::function<void(int virtualKey)> onGetDlgCode;

    struct Private;

private:
    Private* d;
};

// ---------------------------------------------------------------------------------------
// `picturebox1`: draws its picture scaled as large as it fits, aspect kept, centred.
class PictureBox : public QLabel {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent);
    void setImage(const QImage& image);
    QImage image() const { return image_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage image_;
};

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

// `Timer1`: setting the period of a running timer restarts it; a stopped timer stays stopped.
class PlaybackTimer : public QTimer {
    Q_OBJECT
public:
    explicit PlaybackTimer(QObject* parent);
    // Periods below this floor are raised to it so that a blank TIMER cannot spin a core.
    static constexpr int kMinimumPeriodMs = 20;
    void setPeriod(int ms);
    int period() const { return period_; }

private:
    int period_ = 100;
};

// `ImageList1`: 24 icons numbered from 1.
QVector<QIcon> loadImageList();

// Registers the compiled-in pictures (":/_QVBMP", ":/_DRUMSETICO" ...). They sit in a static
// library, so whoever uses them without a main window calls this first; loadImageList() and
// the main window do it themselves.
void qvInitResources();
