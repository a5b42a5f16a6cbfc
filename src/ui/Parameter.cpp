/*
 * Shows the settings window, which edits the single PARAM record: the timer period, cover on or
 * off, and the controls flag. The constructor builds the widgets, registers the window, loads the
 * record, shows the window and grows it from its centre. Parameter_OnDestroy writes the values
 * back at most once per window, whether called from closeEvent, saveAndCloseAll or the destructor.
 * It also copies both flags into the shared MainState. A window whose load failed writes nothing.
 */
#include "ui/Parameter.h"

#include <QCloseEvent>

#include "logic/tabledefs.h"
#include "ui/window_frame.h"
#include "xbase/cp1252.h"

namespace {

// Open settings windows, oldest first.
QList<Parameter*>& registry() {
    // A function-local static, so the list exists before the first window registers.
    static QList<Parameter*> windows;
    return windows;
}

constexpr int kOpeningMs = 1000;
// The window's outer place on the screen: its frame's top left and its size.
constexpr QRect kPlace(57, 21, 295, 187);

// Only the first character counts: "1" and "10" mean on, while "" and "0" mean off.
bool isOne(const std::string& field) { return !field.empty() && field[0] == '1'; }

}  // namespace

Parameter::Parameter(xbase::Engine& tables, MainState& state, const qv::Services& services)
    : QWidget(nullptr), tables_(tables), state_(state), services_(services) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("Parameter"));
    setWindowTitle(QStringLiteral("Parameter"));
    setFrameGeometry(this, kPlace);

    RadioButton1 = new QRadioButton(QStringLiteral("mit Cover"), this);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setGeometry(165, 69, 100, 15);

    Label1 = new QLabel(QStringLiteral("Timer in ms"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(53, 22, 80, 16);

    RadioButton2 = new QRadioButton(QStringLiteral("ohne Cover"), this);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton2->setGeometry(165, 93, 100, 15);

    timer = new MaskedEdit(this);
    timer->setObjectName(QStringLiteral("timer"));
    // This initial text gives a fixed length of 9 until Parameter_OnLoad puts in the stored timer
    // value. It stays if the load fails.
    timer->setText(QStringLiteral("MaskEdit1"));
    timer->setGeometry(165, 22, 80, 22);

    CheckBox1 = new QCheckBox(QStringLiteral("mit Bedienung"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setGeometry(13, 71, 106, 18);
    // A click flips the window's own stored value rather than reading the box's check state.
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1_OnClick(); });

    registry().append(this);

    // Loaded before show, so the window appears with the record's values.
    Parameter_OnLoad();
    show();
    animateOpening();
}

Parameter::~Parameter() {
    // Destroyed without a close: the record is written all the same.
    Parameter_OnDestroy();
    registry().removeAll(this);
}

QList<Parameter*> Parameter::openWindows() { return registry(); }

void Parameter::saveAndCloseAll(xbase::Engine& tables) {
    // Iterates over a copy, because Parameter_OnDestroy removes the window from the registry
    // during the loop.
    const QList<Parameter*> windows = registry();
    for (Parameter* w : windows) {
        // Only windows working on the given engine are saved and closed.
        if (&w->tables_ != &tables) continue;
        w->Parameter_OnDestroy();
        // The close reaches closeEvent, whose call of Parameter_OnDestroy returns at once because
        // written_ is already set. WA_DeleteOnClose then deletes the window.
        w->close();
    }
}

void Parameter::animateOpening() {
    const QRect full = kPlace;
    // A 1x1 rectangle centred on the final place, so the window grows outwards to 295x187 over one
    // second.
    QRect start(QPoint(0, 0), QSize(1, 1));
    start.moveCenter(full.center());
    opening_ = new QPropertyAnimation(this, "outerGeometry", this);
    opening_->setDuration(kOpeningMs);
    opening_->setStartValue(start);
    opening_->setEndValue(full);
    opening_->start();
}

// The animated property, read in the same form that setFrameGeometry takes: frame top left plus
// client size.
QRect Parameter::outerGeometry() const { return QRect(frameGeometry().topLeft(), size()); }

void Parameter::setOuterGeometry(const QRect& outer) { setFrameGeometry(this, outer); }

xbase::Table* Parameter::param() const { return tables_.area(qv::alias::kParam); }

void Parameter::report(const std::exception& e) {
    // Without a dialogs service the error is dropped silently.
    if (services_.dialogs) services_.dialogs->stopMessage(QString::fromUtf8(e.what()), QStringLiteral("Parameter"));
}

void Parameter::Parameter_OnLoad() {
    try {
        tables_.select(qv::kAreaParam);
        xbase::Table* t = param();
        if (!t) {
            throw xbase::Error("param.DBF", "Die Einstellungstabelle PARAM ist nicht geöffnet.");
        }
        // All three fields must exist. The first missing one aborts the load with loaded_ still
        // false.
        for (const char* f : {qv::field::kTimer, qv::field::kMitjpg, qv::field::kMitst}) {
            if (t->fieldIndex(f) < 0)
                throw xbase::Error(t->path(), "Der Einstellungstabelle " + t->path() + " fehlt das Feld " + f + ".");
        }
        // An empty table gets one record with the defaults: no cover, no controls, timer 120.
        if (t->eof()) {
            t->append();
            t->putString(qv::field::kMitjpg, "0");
            t->putString(qv::field::kMitst, "0");
            t->putString(qv::field::kTimer, "120");
        }
        // The stored Windows-1252 text is converted to UTF-8, and its length becomes the field's
        // fixed length.
        timer->setText(QString::fromUtf8(cp1252::toUtf8(t->getRaw(qv::field::kTimer))));
        if (isOne(t->getRaw(qv::field::kMitjpg)))
            RadioButton1->setChecked(true);
        else
            RadioButton2->setChecked(true);
        setCheckBox1Value(isOne(t->getRaw(qv::field::kMitst)) ? 1 : 0);
        loaded_ = true;
    } catch (const std::exception& e) {
        report(e);
    }
}

// Toggles between 0 and 1 and makes the box show the result.
void Parameter::CheckBox1_OnClick() { setCheckBox1Value(checkBox1Value_ == 1 ? 0 : 1); }

void Parameter::setCheckBox1Value(int value) {
    // Any value other than 1 is stored as 0.
    checkBox1Value_ = value == 1 ? 1 : 0;
    CheckBox1->setChecked(checkBox1Value_ == 1);
}

void Parameter::closeEvent(QCloseEvent* e) {
    // The field gives up the focus first, so the close handler reads what it shows.
    if (timer->hasFocus()) timer->clearFocus();
    Parameter_OnDestroy();
    e->accept();
}

void Parameter::Parameter_OnDestroy() {
    // Set before anything else, so a second call returns even if this one fails below.
    if (written_) return;
    written_ = true;
    registry().removeAll(this);
    // A window whose load failed holds no values of the record: it must not overwrite it.
    if (!loaded_) return;
    const bool cover = RadioButton1->isChecked();
    const bool keys = checkBox1Value_ == 1;
    // The flags take effect even when the record cannot be written.
    state_.mitCover = cover;
    state_.mitBedienung = keys;
    try {
        xbase::Table* t = param();
        if (!t) throw xbase::Error("param.DBF", "Die Einstellungstabelle PARAM ist nicht geöffnet.");
        // The field's text goes back to Windows-1252; MaskedEdit lets in only typed characters
        // that convert without loss.
        t->putString(qv::field::kTimer, cp1252::fromUtf8(timer->text().toStdString()));
        t->putString(qv::field::kMitjpg, cover ? "1" : "0");
        t->putString(qv::field::kMitst, keys ? "1" : "0");
    } catch (const std::exception& e) {
        report(e);
    }
}
