// The settings window: edits the one record of PARAM (timer period, covers, keys) and hands
// the covers and keys flags to the main window when it is closed. Any number may be open at
// once; each reads the record when it is first shown and writes it when it is closed.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QPropertyAnimation>
#include <QRadioButton>
#include <QWidget>

#include "platform/services.h"
#include "ui/MainState.h"
#include "ui/MaskedEdit.h"
#include "xbase/xbase.h"

class Parameter : public QWidget {
    Q_OBJECT
    // The frame's top left with the inside size: what the opening animation grows.
    Q_PROPERTY(QRect outerGeometry READ outerGeometry WRITE setOuterGeometry)
public:
    // Builds the window and its controls, loads the record and shows the window. The window
    // has no owner, is not modal and deletes itself when it is closed.
    Parameter(xbase::Engine& tables, MainState& state, const qv::Services& services);
    ~Parameter() override;

    void Parameter_OnDestroy();
    void Parameter_OnLoad();
    void CheckBox1_OnClick();

    // The main window calls this as it ends, before it closes the tables: every settings
    // window still open on these tables writes its values (in the order they were opened)
    // and closes; none touches the tables or the state afterwards.
    static void saveAndCloseAll(xbase::Engine& tables);
    // The settings windows open at the moment, in the order they were opened.
    static QList<Parameter*> openWindows();

    // The state value of CheckBox1 (0 or 1); setting it also sets the tick.
    int checkBox1Value() const { return checkBox1Value_; }
    void setCheckBox1Value(int value);

    QPropertyAnimation* openingAnimation() const { return opening_; }
    QRect outerGeometry() const;
    void setOuterGeometry(const QRect& outer);

    // ---- controls, in tab order ----
    QRadioButton* RadioButton1 = nullptr;
    QLabel* Label1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    MaskedEdit* timer = nullptr;
    QCheckBox* CheckBox1 = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    xbase::Engine& tables_;
    MainState& state_;
    qv::Services services_;
    QPropertyAnimation* opening_ = nullptr;
    int checkBox1Value_ = 0;
    bool loaded_ = false;   // the controls hold the record's values
    bool written_ = false;  // the close handler has run; nothing more is written
    void animateOpening();
    xbase::Table* param() const;
    void report(const std::exception& e);
};
