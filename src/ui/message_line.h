#pragma once

#include <QFont>
#include <QLabel>

// `anzeige`: the one-line message label. A note that must be read whole (the start's list of
// rebuilt index files) may wrap and take a smaller font until it fits the label; the next
// text written shows on one line in the label's own font again.
class MessageLine : public QLabel {
    Q_OBJECT
public:
    explicit MessageLine(QWidget* parent);

    // Hides QLabel::setText: every writer of the line goes back to the one-line look.
    void setText(const QString& text);
    // Shows text whole: on one line in the label's own font when it fits there, else wrapped
    // in the largest font size (not below a readable least) at which it fits the label.
    void showWhole(const QString& text);
    // Whether the text on show fits the label, none of it cut off.
    bool textFits() const;
    // The line's own font (set once when the window is built).
    void setLineFont(const QFont& font);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    bool fitsIn(const QFont& font, bool wrap) const;
    void fit();

    QFont lineFont_;
    bool whole_ = false;
};
