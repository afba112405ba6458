#pragma once
// The busy window's animated picture: 8 frames of 32 x 32 pixels, 70 ms each,
// looping for ever, drawn centred in the widget. Drawn in code, no artwork files.
#include <QPixmap>
#include <QTimer>
#include <QVector>
#include <QWidget>

class WaitSpinner : public QWidget {
    Q_OBJECT
public:
    static constexpr int FrameCount = 8;
    static constexpr int FrameSize = 32;
    static constexpr int FrameMs = 70;

    explicit WaitSpinner(QWidget *parent = nullptr);
    int Frame() const { return m_frame; }
    static QPixmap RenderFrame(int frame);

protected:
    void paintEvent(QPaintEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    QVector<QPixmap> m_frames;
    QTimer m_timer;
    int m_frame = 0;
};
