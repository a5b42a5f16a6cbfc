// Qt's own texts in German, whatever the locale: the buttons of the message boxes, the file
// dialog and its columns, the edit fields' context menus. The file dialog is wide enough for
// the German column titles.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

#include "platform/desktop_services.h"
#include "platform/qt_texts.h"

namespace qt_texts_test {

namespace {

class QtTexts : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(qv::installGermanQtTexts(*qApp)); }
};

TEST_F(QtTexts, ButtonsMenusAndFileDialogSpeakGerman) {
    QDialogButtonBox buttons(QDialogButtonBox::Open | QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Open)->text().remove('&'), "Öffnen");
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text().remove('&'), "Abbrechen");
    EXPECT_EQ(buttons.button(QDialogButtonBox::Save)->text().remove('&'), "Speichern");

    QFileSystemModel files;
    EXPECT_EQ(files.headerData(1, Qt::Horizontal).toString(), "Größe");

    QLineEdit edit;
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList items;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) items << a->text().remove('&').section('\t', 0, 0);
    EXPECT_TRUE(items.contains("Einfügen")) << items.join(" | ").toStdString();
    EXPECT_TRUE(items.contains("Alles auswählen")) << items.join(" | ").toStdString();
}

// The program's file dialog, looked at while it is open: German column titles, none of
// them cut off.
TEST_F(QtTexts, FileDialogColumnsHaveRoomForTheirTitles) {
    qv::QtDialogs dialogs;
    QStringList titles;
    bool clipped = false;
    QTimer::singleShot(0, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dlg = qobject_cast<QFileDialog*>(top);
            if (!dlg || !dlg->isVisible()) continue;
            auto* view = dlg->findChild<QTreeView*>("treeView");
            if (view) {
                QHeaderView* header = view->header();
                const QFontMetrics fm(header->font());
                for (int c = 0; c < header->count(); ++c) {
                    const QString t = view->model()->headerData(c, Qt::Horizontal).toString();
                    titles << t;
                    if (!header->isSectionHidden(c) && fm.horizontalAdvance(t) + 8 > header->sectionSize(c))
                        clipped = true;
                }
                int total = 0;
                for (int c = 0; c < header->count(); ++c) total += header->sectionSize(c);
                if (view->viewport()->width() < total) clipped = true;
            }
            dlg->reject();
        }
    });
    dialogs.openFile(QString(), QDir::tempPath(), "x", "Alles (*.*)");
    EXPECT_EQ(titles, (QStringList{"Name", "Größe", "Typ", "Änderungsdatum"}));
    EXPECT_FALSE(clipped);
}

}  // namespace

}  // namespace qt_texts_test
