#pragma once
// Splash and about box.
#include "ui_Finfo.h"

#include <QPointer>
#include <QDialog>
#include <QElapsedTimer>
#include <QPixmap>

namespace lb {

class TFinfo : public QDialog, public ::Ui::TFinfo {
    Q_OBJECT
public:
    explicit TFinfo(QWidget *parent = nullptr, bool aboutBox = false);

    // How far apart the screen shows frames (ms); SplashProgress draws steps no closer together.
    int FrameInterval = 16;
    // Since the progress bar was last drawn by SplashProgress; not started before.
    QElapsedTimer ProgressDrawn;
    // Whether the form has been drawn since it was made.
    bool Painted = false;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;

private:
    void paintFace(QPainter &p) const;
    QPixmap m_face; // what paintFace drew, at the form's size
};

// The splash while it exists (start-up and compaction), else null.
extern QPointer<TFinfo> Finfo;
// Makes the start's splash (Finfo), shows it and draws it, once, before the start goes on.
void ShowStartSplash();
// Sets the splash's progress bar when a splash is shown (maximum < 0 keeps it) and draws it at once, without
// the event loop, unless it was drawn less than a frame ago; the last step is always drawn.
void SplashProgress(int position, int maximum = -1);

} // namespace lb
