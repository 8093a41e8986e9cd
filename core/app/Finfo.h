#pragma once
// Splash and about box.
#include <QPointer>
#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace lb {

class TFinfo : public QDialog {
    Q_OBJECT
public:
    explicit TFinfo(QWidget *parent = nullptr, bool aboutBox = false);
    QLabel *Label4 = nullptr;
    QLabel *revision = nullptr;
    QProgressBar *Progress = nullptr;
    QPushButton *Button1 = nullptr;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
};

// The splash while it exists (start-up and compaction), else null.
extern QPointer<TFinfo> Finfo;
// Sets the splash's progress bar when a splash is shown (maximum < 0 keeps it).
void SplashProgress(int position, int maximum = -1);

} // namespace lb
