// The tree overview: the library as genre > artist > title > file name > folder in TreeView1.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <memory>

#include "platform/keys.h"
#include "ui/Playerlos.h"
#include "logic/tabledefs.h"
#include "logic/genre_tree.h"
#include "logic/title.h"
#include "logic/playback_logic.h"

namespace {

constexpr int kNodeRole = Qt::UserRole + 1;    // the builder's id of the node an item shows
constexpr int kFilledRole = Qt::UserRole + 2;  // the item's children have been added
constexpr int kKeyPollMs = 25;
constexpr int64_t kOpenAllLimit = 200000;  // nodes that '*' may turn into items at once
const char* const kNodesName = "genreTreeNodes";

// The nodes of the tree shown. Only the genre nodes become items at once; a node's children
// become items when the node is opened (selecting a node opens it), since the whole tree can
// hold many times more nodes than the library has records.
class TreeNodes : public QObject {
public:
    TreeNodes(QTreeWidget* tree, std::unique_ptr<genretree::Builder> builder)
        : QObject(tree), builder_(std::move(builder)) {
        setObjectName(kNodesName);
        connect(tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { fill(item); });
    }

    genretree::Builder& builder() { return *builder_; }

    QTreeWidgetItem* makeItem(genretree::Builder::NodeId id) {
        auto* item = new QTreeWidgetItem(QStringList(Playerlos::fromTable(builder_->text(id))));
        item->setData(0, kNodeRole, id);
        item->setCheckState(0, Qt::Unchecked);
        item->setChildIndicatorPolicy(builder_->hasChildren(id) ? QTreeWidgetItem::ShowIndicator
                                                                : QTreeWidgetItem::DontShowIndicator);
        return item;
    }

    void fill(QTreeWidgetItem* item) {
        if (!item || item->data(0, kFilledRole).toBool()) return;
        const QVariant id = item->data(0, kNodeRole);
        if (!id.isValid()) return;
        item->setData(0, kFilledRole, true);
        QList<QTreeWidgetItem*> children;
        for (auto child : builder_->children(genretree::Builder::NodeId(id.toUInt()))) children << makeItem(child);
        item->addChildren(children);
    }

private:
    std::unique_ptr<genretree::Builder> builder_;
};

TreeNodes* treeNodes(QTreeWidget* tree) {
    return static_cast<TreeNodes*>(tree->findChild<QObject*>(kNodesName, Qt::FindDirectChildrenOnly));
}

// '*' opens every node below the current one. Below a genre the rules can put millions of
// nodes, and items for all of them would exhaust the memory: there '*' opens the node itself.
class OpenAllGuard : public QObject {
public:
    explicit OpenAllGuard(Playerlos& w) : QObject(w.TreeView1), w_(w) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(e);
        QTreeWidgetItem* item = w_.TreeView1->currentItem();
        TreeNodes* nodes = treeNodes(w_.TreeView1);
        if (key->key() != Qt::Key_Asterisk || !item || !nodes) return false;
        const QVariant id = item->data(0, kNodeRole);
        if (!id.isValid() || nodes->builder().descendants(genretree::Builder::NodeId(id.toUInt())) <= kOpenAllLimit)
            return false;
        item->setExpanded(true);
        w_.TreeView1_OnGetDlgCode(qv::virtualKeyCode(key));  // the key goes no further, but is still a key
        return true;
    }

private:
    Playerlos& w_;
};

void guardOpenAll(Playerlos& w) {
    QTreeWidget* tree = w.TreeView1;
    if (tree->property("openAllGuarded").toBool()) return;
    tree->setProperty("openAllGuarded", true);
    tree->installEventFilter(new OpenAllGuard(w));
}

// While the tree is built nothing else runs: the keys pressed meanwhile belong to the build
// (Esc ends it), clicks and the window's close box are dropped, the playback timer does not
// tick. Whatever else is pending (painting above all) goes on, so the counter shows.
class BuildGuard : public QObject {
public:
    explicit BuildGuard(QObject* playbackTimer) : timer_(playbackTimer) { qApp->installEventFilter(this); }
    ~BuildGuard() override { qApp->removeEventFilter(this); }
    bool escaped = false;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        switch (e->type()) {
        case QEvent::KeyPress:
            if (qv::virtualKeyCode(static_cast<QKeyEvent*>(e)) == qv::VK_ESCAPE) escaped = true;
            return true;
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd: return true;
        case QEvent::Close: return e->spontaneous();
        case QEvent::Timer: return watched == timer_;
        default: return false;
        }
    }

private:
    QObject* timer_;
};

// Builds the tree from the library in `genre` order. The outer walk looks for Esc between its
// records without waiting: pending events are taken now and then, and an Esc among them ends
// the walk after the record in hand.
void buildTree(Playerlos& w) {
    static bool building = false;
    if (building) return;
    building = true;
    struct Done {
        ~Done() { building = false; }
    } done;

    xbase::Table* liste = w.tables.area(qv::kAreaListe);
    if (!liste) return;
    try {
        w.tables.select(qv::kAreaListe);
        liste->setOrder(qv::kOrderGenre);
        auto builder = std::make_unique<genretree::Builder>(genretree::readRecords(*liste));
        genretree::Builder& b = *builder;
        {
            BuildGuard guard(w.Timer1);
            QElapsedTimer sincePoll;
            sincePoll.start();
            bool firstRecord = true;
            while (!b.atEnd()) {
                b.step();
                if (firstRecord || sincePoll.elapsed() >= kKeyPollMs) {
                    firstRecord = false;
                    if (b.fileNodes() > 0) w.anzeige->setText(Playerlos::countText(long(b.fileNodes() - 1)));
                    QCoreApplication::processEvents();
                    sincePoll.restart();
                    if (guard.escaped) break;
                }
            }
        }
        if (b.fileNodes() > 0) w.anzeige->setText(Playerlos::countText(long(b.fileNodes() - 1)));

        // The library stands where the outer walk stopped: on the record after the last one
        // taken, or past the end.
        if (b.walked() < b.records().size()) {
            liste->go(b.records()[b.walked()].recno);
        } else {
            liste->goBottom();
            if (!liste->eof()) liste->skip();
        }

        auto* nodes = new TreeNodes(w.TreeView1, std::move(builder));
        QList<QTreeWidgetItem*> genres;
        for (auto id : nodes->builder().genreNodes()) genres << nodes->makeItem(id);
        w.TreeView1->addTopLevelItems(genres);
        w.state.baumGenreKnoten = genres.isEmpty() ? nullptr : genres.back();
    } catch (const std::exception& e) {
        w.services.dialogs->stopMessage(
            QStringLiteral("Die Baumübersicht kann nicht erstellt werden: %1").arg(QString::fromStdString(e.what())),
            QStringLiteral("Baumübersicht"));
    }
}

}  // namespace

void Playerlos::Baumauswertung_OnClick() {
    guardOpenAll(*this);
    if (!state.baumGenreKnoten) buildTree(*this);
    TreeView1->show();
    TreeView1->raise();
    TreeView1->setFocus(Qt::OtherFocusReason);
}

void Playerlos::TreeView1_OnGetDlgCode(int virtualKey) {
    switch (virtualKey) {
    case qv::VK_ESCAPE: TreeView1->hide(); break;
    case qv::VK_DECIMAL:
        TreeView1->clear();
        delete treeNodes(TreeView1);
        state.baumGenreKnoten = nullptr;
        Baumauswertung_OnClick();
        break;
    default: break;
    }
    mp3liste->refresh();
}

// Plays the found list's current row, whichever node the click fell on.
void Playerlos::TreeView1_OnLButtonDblClk() {
    if (gefunden.count() == 0) return;  // before the first search there is no row to play
    const Title title = Title::fromFoundRow(gefunden);
    anzeige->setText(playback::nowPlaying({title.titel, title.interpret, title.genre}));
    playTitle(playback::titleFile(title.pfad, title.name));
}
