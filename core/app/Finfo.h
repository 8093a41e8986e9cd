#pragma once
// Splash and about box.
#include "ui_Finfo.h"

#include <QPointer>
#include <QDialog>
#include <QPixmap>

namespace lb {

class TFinfo : public QDialog, public ::Ui::TFinfo {
    Q_OBJECT
public:
    explicit TFinfo(QWidget *parent = nullptr, bool aboutBox = false);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;

private:
    void paintFace(QPainter &p) const;
    QPixmap m_face; // what paintFace drew, at the form's size
};

// The splash while it exists (start-up and compaction), else null.
extern QPointer<TFinfo> Finfo;
// Sets the splash's progress bar when a splash is shown (maximum < 0 keeps it).
void SplashProgress(int position, int maximum = -1);

} // namespace lb
