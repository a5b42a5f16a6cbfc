/*
 * Shows a table or the found list as a grid: the bound GridSource goes into a GridModel, and a
 * GridView, a QTableView, draws it under a caption label. refresh() settles and reloads the
 * source, resets the model only when its rows may differ, and then highlights the source's current
 * record. A user move of the highlight goes the other way, through currentRowChanged to
 * moveSource; the syncing flag keeps the two directions from feeding each other. Each key press is
 * first announced to onGetDlgCode and onChar. A draw that finds the rows out of date queues a
 * single refresh. An optional frozen first-column view and an optional 0–100 scroll bar share the
 * main view's model, selection and scrolling.
 */
#include "ui/data_grid.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

#include "platform/keys.h"
#include "xbase/cp1252.h"
#include "xbase/xbase.h"

namespace {

// Drops the trailing blanks and NULs that pad a stored field, then converts Windows-1252 bytes to
// UTF-8; "Abba  \0" becomes "Abba", and an all-blank field becomes empty.
QString cellText(std::string_view raw) {
    while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\0')) raw.remove_suffix(1);
    return QString::fromStdString(cp1252::toUtf8(std::string(raw)));
}

// The columns over a data source (grid_source.h), which reads the rows being drawn.
class GridModel : public QAbstractTableModel {
public:
    explicit GridModel(QObject* parent) : QAbstractTableModel(parent) {}

    // A column's position here is also its column number in the source, because bind and addColumn
    // both pass the fields to the source in this same order.
    std::vector<GridColumn> columns;
    QColor textColour;
    // Not owned. Used directly as an index by the image number, so slot 0 is never shown.
    const QVector<QIcon>* images = nullptr;
    // Set by DataGrid to queue a refresh; bind routes the source's own notice through this member.
    std::function<void()> staleNoticed;  // a draw found the rows out of date

    GridSource* source() const { return source_.get(); }

    // The reset around the swap keeps the view from reading the old source. The new source gets
    // every column already added, and later ones arrive through addColumn.
    void bind(std::unique_ptr<GridSource> source) {
        beginResetModel();
        source_ = std::move(source);
        for (const GridColumn& c : columns) source_->addColumn(c.field.toStdString());
        source_->staleNoticed = [this] {
            if (staleNoticed) staleNoticed();
        };
        endResetModel();
    }

    void addColumn(const GridColumn& column) {
        const int at = int(columns.size());
        beginInsertColumns(QModelIndex(), at, at);
        columns.push_back(column);
        if (source_) source_->addColumn(column.field.toStdString());
        endInsertColumns();
    }

    bool stale() const { return source_ && source_->stale(); }

    // Reads the data source again. The model is reset only when its rows may differ (the
    // view then starts over); true in that case.
    bool rebuild() {
        if (!source_) return false;
        // Nothing asks the model between the read and the reset.
        const bool differ = source_->reload();
        // An empty reset is enough: the source already holds the new rows, and the view drops its
        // indexes and asks again.
        if (differ) {
            beginResetModel();
            endResetModel();
        }
        return differ;
    }

    // -1 when nothing is bound or the source has no current row; showSourceRow then clears the
    // highlight.
    int sourceRow() const { return source_ ? source_->currentRow() : -1; }
    void moveSource(int row) {
        if (source_) source_->moveTo(row);
    }

    // A flat table: a valid parent has no children, and an unbound model has no rows.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() || !source_ ? 0 : source_->rowCount();
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : int(columns.size());
    }

    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o != Qt::Horizontal || section < 0 || section >= int(columns.size())) return QVariant();
        if (role == Qt::DisplayRole) return columns[size_t(section)].caption;
        return QVariant();
    }

    // The index is checked against the source's present row count, so an index for a row that is
    // gone reads as empty.
    QVariant data(const QModelIndex& index, int role) const override {
        if (!source_ || !index.isValid() || index.row() >= source_->rowCount() || index.column() >= int(columns.size()))
            return QVariant();
        const GridColumn& col = columns[size_t(index.column())];
        switch (role) {
        case Qt::DisplayRole: return display(index.row(), index.column());
        case Qt::TextAlignmentRole: return QVariant::fromValue(col.alignment);
        case Qt::ForegroundRole:
            if (col.textColor.isValid()) return QBrush(col.textColor);
            if (textColour.isValid()) return QBrush(textColour);
            return QVariant();
        case Qt::DecorationRole: {
            if (!col.queryImageIndex || !images) return QVariant();
            // The image number is valid only from 1 to images->size()-1; 0 or anything larger
            // shows no icon.
            const int n = source_->image(index.row(), col.queryImageIndex);
            if (n >= 1 && n < images->size()) return (*images)[n];
            return QVariant();
        }
        default: return QVariant();
        }
    }

private:
    // Logical fields show "<True>" only for a stored "T" and "<False>" for anything else. Numeric
    // fields also lose their leading blanks, so "   12" shows as "12". Other fields keep their
    // leading blanks.
    QVariant display(int row, int column) const {
        const std::string_view raw = source_->cell(row, column);
        switch (source_->columnType(column)) {
        case 'L': return raw == "T" ? "<True>" : "<False>";
        case 'N': return cellText(raw).trimmed();
        default: return cellText(raw);  // without the blanks that fill the field
        }
    }

    std::unique_ptr<GridSource> source_;
};

// The only keys passed on to QTableView's own handling; every other key is announced and then
// swallowed.
bool isMovementKey(int key) {
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End: return true;
    default: return false;
    }
}

}  // namespace

// Cells of a column with images keep the image's room also in rows without one, so that
// the texts stand in one line.
class GridDelegate : public QStyledItemDelegate {
public:
    GridDelegate(const GridModel* model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}

protected:
    // A 16×16 empty decoration matches the view's icon size, so text in rows without an image
    // starts where it does in rows with one.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const int c = index.column();
        if (c >= 0 && c < int(model_->columns.size()) && model_->columns[size_t(c)].queryImageIndex &&
            !(option->features & QStyleOptionViewItem::HasDecoration)) {
            option->features |= QStyleOptionViewItem::HasDecoration;
            option->decorationSize = QSize(16, 16);
        }
    }

private:
    const GridModel* model_;
};

// The grid's view: it hands every key to the grid's events before its own processing and
// claims every key, so Enter and Esc never reach the window.
class GridView : public QTableView {
public:
    // The grid's callbacks may delete this view, so every handler that calls them checks a
    // QPointer afterwards.
    GridView(DataGrid* grid, QWidget* parent) : QTableView(parent), grid_(grid) {}

    // Set only when a frozen column exists; it re-places the overlay after each resize.
    std::function<void()> onResized;

protected:
    void resizeEvent(QResizeEvent* e) override {
        QTableView::resizeEvent(e);
        if (onResized) onResized();
    }

    bool event(QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            // Tab and Backtab are announced here, while this grid still has the focus.
            // QWidget::event may move the focus and return before keyPressEvent runs.
            if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
                QPointer<GridView> self(this);
                announce(k);
                // If a handler deleted the view, the event counts as handled.
                if (!self) return true;
                // QWidget::event moves the focus through the window's focusNextPrevChild.
            }
        }
        return QTableView::event(e);
    }

    // Every key is announced first. Only Home, End and the movement keys then move the view, and
    // the key is accepted either way, so it does not travel on to the parent widgets.
    void keyPressEvent(QKeyEvent* e) override {
        QPointer<GridView> self(this);
        announce(e);
        if (!self) return;
        if ((e->key() == Qt::Key_Home || e->key() == Qt::Key_End) && model()->rowCount() > 0) {
            // Home and End go to the first and last row, not to the first and last column.
            const int row = e->key() == Qt::Key_Home ? 0 : model()->rowCount() - 1;
            // The current column is kept; max turns "no current index" (column -1) into column 0.
            setCurrentIndex(model()->index(row, std::max(0, currentIndex().column())));
        } else if (isMovementKey(e->key())) {
            QTableView::keyPressEvent(e);
        }
        e->accept();
    }

    void focusInEvent(QFocusEvent* e) override {
        QTableView::focusInEvent(e);
        // A popup menu closing hands the focus back; that is no new focus for the grid.
        if (e->reason() == Qt::PopupFocusReason) return;
        if (grid_->onSetFocus) grid_->onSetFocus();
    }

    // A click puts the data source on the clicked row, the highlighted one too, before the
    // command runs: the source may have moved on under the highlight (the playback timer
    // moves it), and what the user points at is what the command acts on.
    void mousePressEvent(QMouseEvent* e) override {
        // Handlers reached from the base press may delete the view, hence the check before
        // followClick.
        QPointer<GridView> self(this);
        QTableView::mousePressEvent(e);
        if (self) followClick(e);
    }

    void mouseReleaseEvent(QMouseEvent* e) override {
        QPointer<GridView> self(this);
        QTableView::mouseReleaseEvent(e);
        // Only the left button moves the source and fires onClick.
        if (!self || e->button() != Qt::LeftButton) return;
        followClick(e);
        if (grid_->onClick) grid_->onClick();
    }

    void mouseDoubleClickEvent(QMouseEvent* e) override {
        QPointer<GridView> self(this);
        QTableView::mouseDoubleClickEvent(e);
        if (!self || e->button() != Qt::LeftButton) return;
        followClick(e);
        if (grid_->onDblClk) grid_->onDblClk();
    }

private:
    void followClick(QMouseEvent* e) {
        if (e->button() != Qt::LeftButton) return;
        // A click on the empty area below the last row gives an invalid index and moves nothing.
        const QModelIndex at = indexAt(e->position().toPoint());
        if (at.isValid()) grid_->setCurrentRowIndex(at.row());
    }

    void announce(QKeyEvent* e) {
        QPointer<GridView> self(this);
        // onGetDlgCode gets every key press as a virtual-key code; onChar runs only when the key
        // yields a character code (≥ 0), and only if the view still exists.
        if (grid_->onGetDlgCode) grid_->onGetDlgCode(qv::virtualKeyCode(e));
        if (!self) return;
        const int ch = qv::charCode(e);
        if (ch >= 0 && grid_->onChar) grid_->onChar(ch);
    }

    // The DataGrid that owns this view and whose event callbacks it calls.
    DataGrid* grid_;
};

struct DataGrid::Private {
    DataGrid* q = nullptr;
    QLabel* title = nullptr;
    GridView* view = nullptr;
    GridModel* model = nullptr;
    // A child of the main view, laid over its left edge, showing the same model.
    GridView* frozen = nullptr;      // the first column, kept in place over the scrolling view
    QScrollBar* relative = nullptr;  // the vertical bar that reads 0 to 100, when asked for
    // While set, the currentRowChanged handler leaves the source alone. Without it, highlighting
    // the source's row would move the source again.
    bool syncing = false;            // the highlight is being set from the data source
    // Collects every stale notice before the queued refresh runs into that one refresh.
    bool refreshQueued = false;

    // Shows only the column standing first on screen, which after a drag may be any logical
    // column: if logical 2 stands first, columns 0, 1 and 3 onward are hidden. It copies that
    // column's width and the header height and covers the main view's left edge inside its frame.
    // With no columns, first is -1 and the geometry is left as it is.
    void placeFrozen() {
        if (!frozen) return;
        QHeaderView* h = view->horizontalHeader();
        const int first = h->logicalIndex(0);
        for (int c = 0; c < model->columnCount(); ++c) frozen->setColumnHidden(c, c != first);
        if (first < 0) return;
        frozen->setColumnWidth(first, h->sectionSize(first));
        frozen->horizontalHeader()->setFixedHeight(h->height());
        const int fw = view->frameWidth();
        frozen->setGeometry(fw, fw, h->sectionSize(first), view->viewport()->height() + h->height());
    }

    void showSourceRow() {
        const int row = model->sourceRow();
        syncing = true;
        // Selects the whole row in the current column. EnsureVisible scrolls only when the row is
        // off screen.
        if (row >= 0) {
            const int col = std::max(0, view->currentIndex().column());
            const QModelIndex idx = model->index(row, col);
            view->selectionModel()->setCurrentIndex(idx,
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            view->scrollTo(idx, QAbstractItemView::EnsureVisible);
        } else {
            view->selectionModel()->clearSelection();
            view->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        }
        syncing = false;
    }
};

DataGrid::DataGrid(QWidget* parent, const QString& objectName) : QFrame(parent), d(new Private) {
    setObjectName(objectName);
    d->q = this;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    d->title = new QLabel(this);
    d->title->setObjectName(objectName + "_caption");
    d->title->setAutoFillBackground(true);
    d->title->setContentsMargins(4, 1, 4, 1);
    QPalette tp = d->title->palette();
    tp.setColor(QPalette::Window, QColor(0, 51, 153));
    tp.setColor(QPalette::WindowText, Qt::white);
    d->title->setPalette(tp);
    layout->addWidget(d->title);

    d->view = new GridView(this, this);
    d->view->setObjectName(objectName + "_view");
    d->model = new GridModel(this);
    // The notice can come while the view is drawing, so the refresh is queued to run after the
    // current event rather than inside the paint.
    d->model->staleNoticed = [this] {
        if (d->refreshQueued) return;
        d->refreshQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                d->refreshQueued = false;
                refresh();
            },
            Qt::QueuedConnection);
    };
    d->view->setModel(d->model);
    d->view->setItemDelegate(new GridDelegate(d->model, d->view));
    d->view->setSelectionBehavior(QAbstractItemView::SelectRows);
    d->view->setSelectionMode(QAbstractItemView::SingleSelection);
    d->view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    d->view->setShowGrid(false);
    d->view->setTabKeyNavigation(false);
    d->view->setWordWrap(false);
    d->view->setCornerButtonEnabled(false);
    d->view->setFocusPolicy(Qt::StrongFocus);
    d->view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    d->view->verticalHeader()->hide();
    // One fixed height for every row: the view never measures rows, so 100,000 rows cost
    // no more than 20.
    d->view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    d->view->verticalHeader()->setDefaultSectionSize(18);
    d->view->horizontalHeader()->setSectionsMovable(true);
    d->view->horizontalHeader()->setSectionsClickable(true);
    d->view->horizontalHeader()->setHighlightSections(false);
    d->view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    d->view->horizontalHeader()->setStretchLastSection(false);
    d->view->setIconSize(QSize(16, 16));
    QPalette vp = d->view->palette();
    vp.setColor(QPalette::Base, Qt::white);
    d->view->setPalette(vp);
    layout->addWidget(d->view, 1);
    // Focus given to the frame goes to the view, which is the widget that handles keys.
    setFocusProxy(d->view);

    // Moves of the highlight by keys or clicks move the source. Moves made by showSourceRow
    // (syncing) and a cleared current index are ignored.
    connect(d->view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& cur, const QModelIndex&) {
                if (d->syncing || !cur.isValid()) return;
                d->model->moveSource(cur.row());
            });
    // sectionClicked reports the logical index, so a moved column still runs its own headerClick.
    connect(d->view->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int logical) {
        if (logical < 0 || logical >= int(d->model->columns.size())) return;
        auto click = d->model->columns[size_t(logical)].headerClick;
        if (click) click();
    });
    // A fixed column keeps its place: a drag that moved it is undone.
    connect(d->view->horizontalHeader(), &QHeaderView::sectionMoved, this, [this](int logical, int oldVisual, int) {
        if (logical < 0 || logical >= int(d->model->columns.size())) return;
        if (!d->model->columns[size_t(logical)].fixed) return;
        QHeaderView* h = d->view->horizontalHeader();
        // Moving the section back would emit sectionMoved again and re-enter this handler; the
        // blocker prevents that.
        QSignalBlocker block(h);
        h->moveSection(h->visualIndex(logical), oldVisual);
    });
}

DataGrid::~DataGrid() {
    // The views go first, while the state their signals reach is still there.
    QObject::disconnect(d->view->horizontalHeader(), nullptr, this, nullptr);
    QObject::disconnect(d->model, nullptr, this, nullptr);
    d->view->onResized = nullptr;
    d->model->staleNoticed = nullptr;
    // The view is deleted here rather than by QObject's child cleanup, which would run after d is
    // gone. The frozen view is the main view's child, so it goes with it.
    delete d->view;
    d->view = nullptr;
    d->frozen = nullptr;
    delete d;
}

void DataGrid::setFrozenFirstColumn(bool on) {
    // One way: false, or a second call, does nothing.
    if (!on || d->frozen) return;
    auto* f = new GridView(this, d->view);
    d->frozen = f;
    f->setObjectName(objectName() + "_frozen");
    f->setModel(d->model);
    f->setItemDelegate(new GridDelegate(d->model, f));
    // Sharing the selection model keeps the highlighted row and the current index the same in both
    // views.
    f->setSelectionModel(d->view->selectionModel());
    f->setSelectionBehavior(QAbstractItemView::SelectRows);
    f->setSelectionMode(QAbstractItemView::SingleSelection);
    f->setEditTriggers(QAbstractItemView::NoEditTriggers);
    f->setShowGrid(false);
    f->setTabKeyNavigation(false);
    f->setWordWrap(false);
    f->setFrameStyle(QFrame::NoFrame);
    f->verticalHeader()->hide();
    f->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    f->verticalHeader()->setDefaultSectionSize(d->view->verticalHeader()->defaultSectionSize());
    f->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    f->horizontalHeader()->setDefaultAlignment(d->view->horizontalHeader()->defaultAlignment());
    f->horizontalHeader()->setHighlightSections(false);
    f->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    f->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    f->setVerticalScrollMode(d->view->verticalScrollMode());
    f->setIconSize(d->view->iconSize());
    f->setPalette(d->view->palette());
    // A click in the frozen column gives the keyboard focus to the main view.
    f->setFocusProxy(d->view);
    // Puts the main viewport beneath the overlay, so the frozen column is drawn on top.
    d->view->viewport()->stackUnder(f);
    // Linked both ways; setValue with an unchanged value emits nothing, so the two bars do not
    // loop.
    connect(f->verticalScrollBar(), &QAbstractSlider::valueChanged, d->view->verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(d->view->verticalScrollBar(), &QAbstractSlider::valueChanged, f->verticalScrollBar(),
            &QAbstractSlider::setValue);
    QHeaderView* h = d->view->horizontalHeader();
    connect(h, &QHeaderView::sectionResized, this, [this] { d->placeFrozen(); });
    connect(h, &QHeaderView::sectionMoved, this, [this] { d->placeFrozen(); });
    connect(h, &QHeaderView::geometriesChanged, this, [this] { d->placeFrozen(); });
    connect(d->model, &QAbstractItemModel::modelReset, this, [this] { d->placeFrozen(); });
    connect(d->model, &QAbstractItemModel::columnsInserted, this, [this] { d->placeFrozen(); });
    connect(f->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int logical) {
        if (logical < 0 || logical >= int(d->model->columns.size())) return;
        auto click = d->model->columns[size_t(logical)].headerClick;
        if (click) click();
    });
    d->view->onResized = [this] { d->placeFrozen(); };
    d->placeFrozen();
    f->show();
}

QTableView* DataGrid::frozenColumnView() const { return d->frozen; }

// One way, like the frozen column. The bar is added beside the view in a new row layout.
void DataGrid::setRelativeScrollBar(bool on) {
    if (!on || d->relative) return;
    auto* bar = new QScrollBar(Qt::Vertical, this);
    bar->setObjectName(objectName() + "_scrollbar");
    bar->setRange(0, 100);
    bar->setPageStep(10);
    d->relative = bar;
    // The view keeps its own bar hidden and scrolls by it; this one beside it shows where.
    auto* column = static_cast<QVBoxLayout*>(layout());
    column->removeWidget(d->view);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(d->view, 1);
    row->addWidget(bar);
    column->addLayout(row, 1);
    d->view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScrollBar* inner = d->view->verticalScrollBar();
    // Maps the inner bar's range onto 0–100: a range of 0..400 at value 100 shows 25. It does
    // nothing while the user drags the bar, and it blocks the bar's signals so this update does
    // not scroll the view back. When everything fits (span 0), the bar is disabled at 0.
    auto follow = [this, inner] {
        if (d->relative->isSliderDown()) return;
        const int span = inner->maximum() - inner->minimum();
        QSignalBlocker block(d->relative);
        d->relative->setEnabled(span > 0);
        d->relative->setValue(span > 0 ? qRound(100.0 * (inner->value() - inner->minimum()) / span) : 0);
    };
    connect(inner, &QAbstractSlider::valueChanged, this, follow);
    connect(inner, &QAbstractSlider::rangeChanged, this, follow);
    // The inverse mapping: 25 % of 0..400 sets the inner bar to 100.
    connect(bar, &QAbstractSlider::valueChanged, this, [inner](int percent) {
        inner->setValue(inner->minimum() + qRound((inner->maximum() - inner->minimum()) * percent / 100.0));
    });
    // Sets the bar's starting position from the inner bar's current state.
    follow();
}

QScrollBar* DataGrid::relativeScrollBar() const { return d->relative; }

// Replaces any source bound earlier; the refresh reads the new one and highlights its current
// record.
void DataGrid::bindTable(xbase::Engine* engine, const QString& alias) {
    d->model->bind(std::make_unique<TableSource>(engine, alias.toStdString()));
    refresh();
}

void DataGrid::bindFoundList(FoundList* list) {
    d->model->bind(std::make_unique<FoundListSource>(list));
    refresh();
}

void DataGrid::addColumn(const GridColumn& column) {
    QHeaderView* h = d->view->horizontalHeader();
    d->model->addColumn(column);
    // The new column is the last logical section. Fixed columns cannot be resized, and the
    // sectionMoved handler undoes drags of them.
    const int section = int(d->model->columns.size()) - 1;
    h->resizeSection(section, column.width);
    h->setSectionResizeMode(section, column.fixed ? QHeaderView::Fixed : QHeaderView::Interactive);
}

// Not owned; the list must outlive the grid.
void DataGrid::setImages(const QVector<QIcon>* images) { d->model->images = images; }

// An invalid colour leaves that palette entry alone. Active and Inactive get the same colours, so
// the highlight looks the same when the window is not active.
void DataGrid::setColours(const QColor& text, const QColor& highlightBack, const QColor& highlightText) {
    d->model->textColour = text;
    QPalette p = d->view->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        if (text.isValid()) p.setColor(group, QPalette::Text, text);
        if (highlightBack.isValid()) p.setColor(group, QPalette::Highlight, highlightBack);
        if (highlightText.isValid()) p.setColor(group, QPalette::HighlightedText, highlightText);
    }
    d->view->setPalette(p);
    if (d->frozen) d->frozen->setPalette(p);
}

void DataGrid::setCaption(const QString& caption) { d->title->setText(caption); }

QString DataGrid::caption() const { return d->title->text(); }

void DataGrid::refresh() {
    if (d->model->source()) d->model->source()->settle();
    // A model reset scrolls to the top, so the position is saved here and restored only after a
    // reset.
    const int scroll = d->view->verticalScrollBar()->value();
    // A refresh always reads the data source again: a table closed and opened again in the
    // same area may look unchanged from outside.
    if (d->model->rebuild()) {
        d->view->verticalScrollBar()->setValue(scroll);
    } else {
        // Without a reset only a repaint is needed, in both views.
        d->view->viewport()->update();
        if (d->frozen) d->frozen->viewport()->update();
    }
    d->showSourceRow();
}

void DataGrid::skipRow() {
    // If there is no source, or skip reports no move, nothing changes.
    if (!d->model->source() || !d->model->source()->skip()) return;
    // When the skip made the rows out of date, a full refresh both reloads the rows and places the
    // highlight.
    if (d->model->stale()) {
        refresh();
        return;
    }
    // On the end the highlight stays on the last row.
    if (d->model->sourceRow() >= 0) d->showSourceRow();
}

QTableView* DataGrid::view() const { return d->view; }

int DataGrid::rowCount() const { return d->model->rowCount(); }

int DataGrid::currentRowIndex() const {
    const QModelIndex i = d->view->currentIndex();
    return i.isValid() ? i.row() : -1;
}

// Out-of-range rows are ignored. moveSource is also called directly, because currentRowChanged
// does not fire when the row is already current.
void DataGrid::setCurrentRowIndex(int row) {
    if (row < 0 || row >= d->model->rowCount()) return;
    const int col = std::max(0, d->view->currentIndex().column());
    d->view->setCurrentIndex(d->model->index(row, col));
    d->model->moveSource(row);
}

namespace {

// Counts the moves of the application's focus, so that a caller can tell whether the focus
// went anywhere during a call.
uint64_t focusMoves() {
    // Connects once per QApplication. The QPointer turns null when the application is destroyed,
    // so a later application gets its own connection; the count itself keeps running.
    static uint64_t moves = 0;
    static QPointer<QApplication> watched;
    if (qApp && watched != qApp) {
        watched = qApp;
        QObject::connect(qApp, &QApplication::focusChanged, qApp, [] { ++moves; });
    }
    return moves;
}

}  // namespace

void DataGrid::takeFocus(Qt::FocusReason reason) {
    // Read before setFocus, so any focus change during the call shows up as a different count.
    const uint64_t before = focusMoves();
    d->view->setFocus(reason);
    // Outside an active window Qt moves no focus and sends no event; the handler runs all
    // the same. When the focus did move but ended elsewhere (the
    // control that lost it gave it to another grid), that grid's handler has run instead.
    if (QApplication::focusWidget() != d->view && focusMoves() == before && onSetFocus) onSetFocus();
}
