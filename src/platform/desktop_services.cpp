#include "platform/desktop_services.h"

#include <QAbstractButton>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTreeView>

namespace qv {

namespace {

// A box wraps its text at blanks only: a long name or path without one would make it wider
// than the screen. An invisible break chance every few characters of such a run lets the
// line break there.
QString breakable(const QString& text) {
    constexpr int kLongestRun = 40;
    QString out;
    out.reserve(text.size() + text.size() / kLongestRun);
    int run = 0;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        if (run > kLongestRun) {
            out += QChar(0x200B);
            run = 1;
        }
        out += c;
    }
    return out;
}

// The boxes have no owner: the main window stays usable and its timer keeps ticking while
// one waits, so the box runs its own event loop instead of blocking the application.
QAbstractButton* waitForAnswer(QMessageBox& box) {
    box.setWindowModality(Qt::NonModal);
    QEventLoop loop;
    QObject::connect(&box, &QDialog::finished, &loop, &QEventLoop::quit);
    box.show();
    box.raise();
    box.activateWindow();
    loop.exec();
    return box.clickedButton();
}

void showOk(QMessageBox::Icon icon, const QString& text, const QString& caption, Qt::Alignment align = Qt::AlignLeft) {
    QMessageBox box(icon, caption, breakable(text), QMessageBox::Ok);
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        label->setAlignment(align | Qt::AlignVCenter);
    box.button(QMessageBox::Ok)->setText(Dialogs::okButton().front());
    box.setEscapeButton(QMessageBox::Ok);
    waitForAnswer(box);
}

// Qt sizes the file list's columns for English texts; the German titles and values are
// wider. Each column gets room for its title and a long value, the dialog room for them all.
void widenForColumns(QFileDialog& dlg) {
    auto* view = dlg.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view || !view->model()) return;
    QHeaderView* header = view->header();
    const QFontMetrics values(view->font());
    const QFontMetrics titles(header->font());
    const QStringList longValues[] = {{},
                                      {QStringLiteral("1023,99 Bytes"), QStringLiteral("1023.99 bytes")},
                                      {QStringLiteral("MP3-Audiodatei (MPEG)"), QStringLiteral("Xbase-Dokument")},
                                      {QStringLiteral("31.12.2026 23:59:59"), QStringLiteral("31 Dec 2026 23:59:59")}};
    const int padding = 2 * view->style()->pixelMetric(QStyle::PM_HeaderMargin) + 20;
    int total = 0;
    for (int c = 0; c < header->count(); ++c) {
        int width = header->sectionSize(c);
        if (c > 0 && c < int(std::size(longValues))) {
            width = std::max(
                width, titles.horizontalAdvance(view->model()->headerData(c, Qt::Horizontal).toString()) + padding);
            for (const QString& v : longValues[c]) width = std::max(width, values.horizontalAdvance(v) + padding);
            header->resizeSection(c, width);
        }
        if (!header->isSectionHidden(c)) total += width;
    }
    const int sidebar = 160;
    dlg.resize(std::max(dlg.width(), total + sidebar + 60), std::max(dlg.height(), 460));
    // Once a folder is read, each column widens to its longest value.
    if (auto* files = qobject_cast<QFileSystemModel*>(view->model())) {
        QObject::connect(files, &QFileSystemModel::directoryLoaded, view, [view] {
            for (int c = 1; c < view->header()->count(); ++c) {
                const int before = view->header()->sectionSize(c);
                view->resizeColumnToContents(c);
                if (view->header()->sectionSize(c) < before) view->header()->resizeSection(c, before);
            }
        });
    }
}

}  // namespace

bool QtDialogs::askYesNo(const QString& text, const QString& caption) {
    QMessageBox box(QMessageBox::Question, caption, breakable(text), QMessageBox::Yes | QMessageBox::No);
    QAbstractButton* yes = box.button(QMessageBox::Yes);
    yes->setText(yesNoButtons().front());
    box.button(QMessageBox::No)->setText(yesNoButtons().back());
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return waitForAnswer(box) == yes;
}

void QtDialogs::stopMessage(const QString& text, const QString& caption) {
    showOk(QMessageBox::Critical, text, caption);
}

void QtDialogs::alert(const QString& text, const QString& caption) { showOk(QMessageBox::Information, text, caption); }

void QtDialogs::centredAlert(const QString& text, const QString& caption) {
    showOk(QMessageBox::Information, text, caption, Qt::AlignHCenter);
}

QString QtDialogs::openFile(const QString& caption, const QString& folder, const QString& prefilledName,
                            const QString& filter) {
    QFileDialog dlg(nullptr, caption, folder, filter);
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    // The name in the file box need not exist: the folder is what the user chooses.
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setLabelText(QFileDialog::LookIn, "Suchen in:");
    dlg.setLabelText(QFileDialog::FileName, "Dateiname:");
    dlg.setLabelText(QFileDialog::FileType, "Dateityp:");
    dlg.setLabelText(QFileDialog::Accept, "Öffnen");
    dlg.setLabelText(QFileDialog::Reject, "Abbrechen");
    if (!prefilledName.isEmpty()) dlg.selectFile(prefilledName);
    widenForColumns(dlg);
    if (dlg.exec() != QDialog::Accepted) return QString();
    const QString chosen = dlg.selectedFiles().value(0);
    if (chosen.isEmpty()) return QString();
    const QFileInfo info(chosen);
    const QString dir = info.absolutePath();
    QDir::setCurrent(dir);
    return QDir::cleanPath(dir + "/" + info.fileName());
}

QDateTime SystemClock::now() const { return QDateTime::currentDateTime(); }

StdRandom::StdRandom() : engine_(std::random_device{}()) {}

StdRandom::StdRandom(unsigned seed) : engine_(seed) {}

int StdRandom::between(int lo, int hi) {
    if (hi <= lo) return lo;
    return std::uniform_int_distribution<int>(lo, hi)(engine_);
}

SettingsStore::SettingsStore()
    : settings_(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, "QV Player", "QV Player")) {}

SettingsStore::SettingsStore(const QString& iniFile)
    : settings_(std::make_unique<QSettings>(iniFile, QSettings::IniFormat)) {}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::settingsKey(const QString& keyPath, const QString& name) {
    QString key = keyPath;
    key.replace('\\', '/');
    while (key.endsWith('/')) key.chop(1);
    return key.isEmpty() ? name : key + "/" + name;
}

QString SettingsStore::value(const QString& keyPath, const QString& name) const {
    settings_->sync();  // another window or a second copy of the program may have written
    return settings_->value(settingsKey(keyPath, name)).toString();
}

void SettingsStore::setValue(const QString& keyPath, const QString& name, const QString& value) {
    settings_->setValue(settingsKey(keyPath, name), value);
    settings_->sync();
}

}  // namespace qv
