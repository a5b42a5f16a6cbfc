// The data grid of the main window, bound to a table or to the found list through a data
// source (grid_source.h).
#pragma once

#include <QColor>
#include <QFrame>
#include <QIcon>
#include <QVector>
#include <functional>
#include <string>
#include <vector>

#include "logic/found_list.h"
#include "logic/grid_source.h"

class QScrollBar;
class QTableView;
namespace xbase {
class Engine;
}  // namespace xbase

struct GridColumn {
    QString name;     // the column's control name, e.g. "mp3name"
    QString caption;  // header text
    QString field;    // field of the data source
    int width = 100;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QColor textColor;    // invalid: the grid's colour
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

    // The grid shows the table open under alias (std::invalid_argument when none is), and
    // follows it when it is closed and opened again under that alias.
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
    int currentRowIndex() const;       // 0-based row shown highlighted, -1 for none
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
