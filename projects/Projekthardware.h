#pragma once
// The hardware list of one project "Hardware-Liste": the consumables booked to it, edited in place, and
// previewed, printed or written as PDF. The project manager opens one per use; several can be open.
#include "ui_Projekthardware.h"

#include <QString>
#include <QWidget>

namespace lb {

class Dataset;
class DBGrid;

class TFprojekthardware : public QWidget, public Ui::TFprojekthardware {
    Q_OBJECT
public:
    explicit TFprojekthardware(QWidget *parent = nullptr);

    // Lists the project's rows, ordered by Hardware; rows appended in the grid belong to it.
    void OpenProject(int projectId);

    QString ProjectTitle;  // Projekt.Titel
    QString CustomerName;  // the customer's first name and name
    int ProjectNumber = 0; // Projekt.Nr
    int ProjectId = 0;     // Projekt.id of the listed rows

    Dataset *Projekthardware;

    void ToolButton1Click(); // Vorschau
    void ToolButton2Click(); // Ausdruck
    void ToolButton3Click(); // PDF

private:
    int selectedProjectId() const;
    QString projectText() const;
};

} // namespace lb
