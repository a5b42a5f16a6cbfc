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
#include "logic/tabledefs.h"
#include "xbase/xbase.h"

namespace {

bool isTrue(const std::string& raw) {
    return !raw.empty() && (raw[0] == 'T' || raw[0] == 't' || raw[0] == 'Y' || raw[0] == 'y');
}

QString cellText(const std::string& raw) {
    std::string s = raw;
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return QString::fromStdString(cp1252::toUtf8(s));
}

class TableRow : public GridRow {
public:
    TableRow(const xbase::Table* t, uint32_t recno) : t_(t), recno_(recno) {}
    std::string text(const std::string& field) const override { return t_->peekRaw(recno_, field); }
    bool logical(const std::string& field) const override { return isTrue(t_->peekRaw(recno_, field)); }

private:
    const xbase::Table* t_;
    uint32_t recno_;
};

class FoundRow : public GridRow {
public:
    FoundRow(const FoundList* l, int row) : l_(l), row_(row) {}
    std::string text(const std::string& field) const override { return l_->getAt(row_, field); }
    bool logical(const std::string& field) const override { return l_->getLogicalAt(row_, field); }

private:
    const FoundList* l_;
    int row_;
};

// Rows are the record numbers of the visible records in controlling order, read once per
// change of the table; cells are read from the file only for the rows being drawn.
class GridModel : public QAbstractTableModel {
public:
    explicit GridModel(QObject* parent) : QAbstractTableModel(parent) {}

    xbase::Engine* engine = nullptr;
    std::string alias;
    FoundList* found = nullptr;
    std::vector<GridColumn> columns;
    std::vector<std::string> fieldNames;  // per column, as std::string
    QColor textColour;
    const QVector<QIcon>* images = nullptr;
    std::function<void()> staleNoticed;  // a draw found the rows out of date

    xbase::Table* table() const { return engine ? engine->area(alias) : nullptr; }

    void addColumn(const GridColumn& column) {
        const int at = int(columns.size());
        beginInsertColumns(QModelIndex(), at, at);
        columns.push_back(column);
        fieldNames.push_back(xbase::upperAscii(column.field.toStdString()));
        types_.push_back('C');
        endInsertColumns();
    }

    bool stale() const {
        if (found) return found->changeCount() != foundChange_ || found->count() != rows_;
        xbase::Table* t = table();
        if (!isCached(t)) return true;
        return t && t->changeCount() != tableChange_;
    }

    // Re-reads the rows: always when forced, else when the data source changed. The model is
    // reset only when the rows differ (the view then starts over); true in that case.
    bool rebuild(bool force) {
        if (!force && !stale()) return false;
        std::vector<uint32_t> recnos;
        std::vector<char> types(columns.size(), 'C');
        int rows = 0;
        xbase::Table* t = nullptr;
        if (found) {
            rows = found->count();
            for (size_t c = 0; c < columns.size(); ++c)
                if (fieldNames[c] == qv::field::kIstschon) types[c] = 'L';
        } else {
            t = table();
            if (t) {
                recnos = t->visibleRecnos();
                const auto& defs = t->fields();
                for (size_t c = 0; c < columns.size(); ++c) {
                    const int fi = t->fieldIndex(fieldNames[c]);
                    if (fi >= 0) types[c] = defs[size_t(fi)].type;
                }
            }
            rows = int(recnos.size());
        }
        const bool same = valid_ && isCached(t) && rows == rows_ && recnos == recnos_ && types == types_;
        if (!same) beginResetModel();
        cachedTable_ = t;
        cachedSerial_ = t ? t->openSerial() : 0;
        tableChange_ = t ? t->changeCount() : 0;
        if (found) foundChange_ = found->changeCount();
        types_ = std::move(types);
        rows_ = rows;
        if (!same) {
            recnos_ = std::move(recnos);
            rowOf_.assign(t ? size_t(t->recCount()) + 2 : 0, -1);
            for (size_t i = 0; i < recnos_.size(); ++i)
                if (recnos_[i] < rowOf_.size()) rowOf_[recnos_[i]] = int(i);
        }
        valid_ = true;
        staleSignalled_ = false;
        if (!same) endResetModel();
        return !same;
    }

    // Row of the data source's current record, -1 when none is shown.
    int sourceRow() const {
        if (found) {
            const int c = found->current();
            return (c >= 1 && c <= rows_) ? c - 1 : -1;
        }
        xbase::Table* t = table();
        if (!t || !isCached(t)) return -1;
        const uint32_t r = t->recno();
        return r < rowOf_.size() ? rowOf_[r] : -1;
    }

    // Moves the data source to a row.
    void moveSource(int row) {
        if (row < 0 || row >= rows_) return;
        if (found) {
            found->setCurrent(row + 1);
            return;
        }
        if (xbase::Table* t = table(); t && isCached(t)) t->go(recnos_[size_t(row)]);
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : int(columns.size());
    }

    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o != Qt::Horizontal || section < 0 || section >= int(columns.size())) return QVariant();
        if (role == Qt::DisplayRole) return columns[size_t(section)].caption;
        return QVariant();
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rows_ || index.column() >= int(columns.size())) return QVariant();
        const size_t c = size_t(index.column());
        const GridColumn& col = columns[c];
        switch (role) {
        case Qt::DisplayRole: {
            std::string raw;
            if (found) {
                const int f = FoundList::fieldIndex(fieldNames[c]);
                if (f == FoundList::Istschon)
                    return found->getLogicalAt(index.row() + 1, fieldNames[c]) ? "<True>" : "<False>";
                // Drawn without the blanks that fill the copied fields; the row keeps them.
                return cellText(std::string(found->textAt(index.row() + 1, f)));
            }
            xbase::Table* t = liveTable();
            if (!t) return QVariant();
            raw = t->peekRaw(recnos_[size_t(index.row())], fieldNames[c]);
            if (types_[c] == 'L') return isTrue(raw) ? "<True>" : "<False>";
            if (types_[c] == 'N') return cellText(raw).trimmed();
            return cellText(raw);
        }
        case Qt::TextAlignmentRole: return QVariant::fromValue(col.alignment);
        case Qt::ForegroundRole:
            if (col.textColor.isValid()) return QBrush(col.textColor);
            if (textColour.isValid()) return QBrush(textColour);
            return QVariant();
        case Qt::DecorationRole: {
            if (!col.queryImageIndex || !images) return QVariant();
            int n = 0;
            if (found) {
                n = col.queryImageIndex(FoundRow(found, index.row() + 1));
            } else {
                xbase::Table* t = liveTable();
                if (!t) return QVariant();
                n = col.queryImageIndex(TableRow(t, recnos_[size_t(index.row())]));
            }
            if (n >= 1 && n < images->size()) return (*images)[n];
            return QVariant();
        }
        default: return QVariant();
        }
    }

private:
    // The table while the cached rows still belong to it; notices a change made without
    // a refresh so that the grid re-reads its rows once the drawing is over.
    xbase::Table* liveTable() const {
        xbase::Table* t = table();
        if (!isCached(t)) t = nullptr;
        if ((!t || t->changeCount() != tableChange_) && !staleSignalled_ && staleNoticed) {
            staleSignalled_ = true;
            staleNoticed();
        }
        return t;
    }

    std::vector<uint32_t> recnos_;
    std::vector<int> rowOf_;
    std::vector<char> types_;
    int rows_ = 0;
    // The table the rows were read from. A table closed and opened again may come back at
    // the same address with its change count starting over; its open serial tells them apart.
    bool isCached(const xbase::Table* t) const { return t == cachedTable_ && (!t || t->openSerial() == cachedSerial_); }
    xbase::Table* cachedTable_ = nullptr;
    uint64_t cachedSerial_ = 0;
    uint64_t tableChange_ = 0;
    uint64_t foundChange_ = 0;
    mutable bool staleSignalled_ = false;
    bool valid_ = false;  // the rows have been read once
};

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
    GridView(DataGrid* grid, QWidget* parent) : QTableView(parent), grid_(grid) {}

    std::function<void()> onResized;

protected:
    void resizeEvent(QResizeEvent* e) override {
        QTableView::resizeEvent(e);
        if (onResized) onResized();
    }

    bool event(QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
                QPointer<GridView> self(this);
                announce(k);
                if (!self) return true;
                // QWidget::event moves the focus through the window's focusNextPrevChild.
            }
        }
        return QTableView::event(e);
    }

    void keyPressEvent(QKeyEvent* e) override {
        QPointer<GridView> self(this);
        announce(e);
        if (!self) return;
        if ((e->key() == Qt::Key_Home || e->key() == Qt::Key_End) && model()->rowCount() > 0) {
            // Home and End go to the first and last row, not to the first and last column.
            const int row = e->key() == Qt::Key_Home ? 0 : model()->rowCount() - 1;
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
        QPointer<GridView> self(this);
        QTableView::mousePressEvent(e);
        if (self) followClick(e);
    }

    void mouseReleaseEvent(QMouseEvent* e) override {
        QPointer<GridView> self(this);
        QTableView::mouseReleaseEvent(e);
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
        const QModelIndex at = indexAt(e->position().toPoint());
        if (at.isValid()) grid_->setCurrentRowIndex(at.row());
    }

    void announce(QKeyEvent* e) {
        QPointer<GridView> self(this);
        if (grid_->onGetDlgCode) grid_->onGetDlgCode(qv::virtualKeyCode(e));
        if (!self) return;
        const int ch = qv::charCode(e);
        if (ch >= 0 && grid_->onChar) grid_->onChar(ch);
    }

    DataGrid* grid_;
};

struct DataGrid::Private {
    DataGrid* q = nullptr;
    QLabel* title = nullptr;
    GridView* view = nullptr;
    GridModel* model = nullptr;
    GridView* frozen = nullptr;      // the first column, kept in place over the scrolling view
    QScrollBar* relative = nullptr;  // the vertical bar that reads 0 to 100, when asked for
    bool syncing = false;            // the highlight is being set from the data source
    bool refreshQueued = false;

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
    setFocusProxy(d->view);

    connect(d->view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& cur, const QModelIndex&) {
                if (d->syncing || !cur.isValid()) return;
                d->model->moveSource(cur.row());
            });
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
    delete d->view;
    d->view = nullptr;
    d->frozen = nullptr;
    delete d;
}

void DataGrid::setFrozenFirstColumn(bool on) {
    if (!on || d->frozen) return;
    auto* f = new GridView(this, d->view);
    d->frozen = f;
    f->setObjectName(objectName() + "_frozen");
    f->setModel(d->model);
    f->setItemDelegate(new GridDelegate(d->model, f));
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
    f->setFocusProxy(d->view);
    d->view->viewport()->stackUnder(f);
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
    auto follow = [this, inner] {
        if (d->relative->isSliderDown()) return;
        const int span = inner->maximum() - inner->minimum();
        QSignalBlocker block(d->relative);
        d->relative->setEnabled(span > 0);
        d->relative->setValue(span > 0 ? qRound(100.0 * (inner->value() - inner->minimum()) / span) : 0);
    };
    connect(inner, &QAbstractSlider::valueChanged, this, follow);
    connect(inner, &QAbstractSlider::rangeChanged, this, follow);
    connect(bar, &QAbstractSlider::valueChanged, this, [inner](int percent) {
        inner->setValue(inner->minimum() + qRound((inner->maximum() - inner->minimum()) * percent / 100.0));
    });
    follow();
}

QScrollBar* DataGrid::relativeScrollBar() const { return d->relative; }

void DataGrid::bindTable(xbase::Engine* engine, const QString& alias) {
    d->model->engine = engine;
    d->model->alias = alias.toStdString();
    d->model->found = nullptr;
    refresh();
}

void DataGrid::bindFoundList(FoundList* list) {
    d->model->engine = nullptr;
    d->model->found = list;
    refresh();
}

void DataGrid::addColumn(const GridColumn& column) {
    QHeaderView* h = d->view->horizontalHeader();
    d->model->addColumn(column);
    const int section = int(d->model->columns.size()) - 1;
    h->resizeSection(section, column.width);
    h->setSectionResizeMode(section, column.fixed ? QHeaderView::Fixed : QHeaderView::Interactive);
}

void DataGrid::setImages(const QVector<QIcon>* images) { d->model->images = images; }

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
    // A table that stands past its last record shows its last record.
    if (xbase::Table* t = d->model->table(); t && !d->model->found && t->eof()) t->goBottom();
    const int scroll = d->view->verticalScrollBar()->value();
    // A refresh always re-reads the rows: a table closed and opened again in the same area
    // may look unchanged from outside.
    if (d->model->rebuild(true)) {
        d->view->verticalScrollBar()->setValue(scroll);
    } else {
        d->view->viewport()->update();
        if (d->frozen) d->frozen->viewport()->update();
    }
    d->showSourceRow();
}

void DataGrid::skipRow() {
    if (d->model->found) {
        d->model->found->skip(1);
    } else if (xbase::Table* t = d->model->table()) {
        t->skip(1);
    } else {
        return;
    }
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
    const uint64_t before = focusMoves();
    d->view->setFocus(reason);
    // Outside an active window Qt moves no focus and sends no event; the handler runs all
    // the same. When the focus did move but ended elsewhere (the
    // control that lost it gave it to another grid), that grid's handler has run instead.
    if (QApplication::focusWidget() != d->view && focusMoves() == before && onSetFocus) onSetFocus();
}
