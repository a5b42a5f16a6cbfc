#pragma once

#include <QImage>
#include <QLabel>

// `picturebox1`: draws its picture scaled as large as it fits, aspect kept, centred.
class PictureBox : public QLabel {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent);
    void setImage(const QImage& image);
    QImage image() const { return image_; }
    // The box in device pixels: the largest a picture needs to be to fill it.
    QSize pixelSize() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage image_;
};
