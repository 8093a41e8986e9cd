#pragma once
// "Projekt ausdrucken": the print options of the project window's report command (target, report type,
// title, hardware list, showing the PDF).
#include "ui_Projektdruck.h"

#include <QDialog>

class QRadioButton;

namespace lb {

class TFProjektdruck : public QDialog, public ::Ui::TFProjektdruck {
    Q_OBJECT
public:
    explicit TFProjektdruck(QWidget *parent = nullptr);

    void SetPrintProject(int Nr, const QString &Titel);

    // The radio groups' chosen items: Ziel 0 "Bildschirm", 1 "Drucker", 2 "PDF"; Typ 0 "Standard",
    // 1 "Abrechnung" (-1 when none).
    int ZielIndex() const;
    void SetZielIndex(int index);
    int TypIndex() const;
    void SetTypIndex(int index);
    QList<QRadioButton *> TypItems() const;

private:
    void FormCreate();
};

} // namespace lb
