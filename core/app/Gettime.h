#pragma once
// The shared time-span dialog: the work-record window presets start, end and day, runs it modally
// and reads them back on OK. The times are typed entry (TimeField): OK first reads what is typed and
// stays open on a refused time.
#include "core/controls/EntryEdit.h"
#include "ui_Gettime.h"

#include <QPointer>
#include <QDialog>

namespace lb {

class TFgettime : public QDialog, public ::Ui::TFgettime {
    Q_OBJECT
public:
    explicit TFgettime(QWidget *owner = nullptr);

    void accept() override;
};

// Created at its first use and kept for the whole run.
extern QPointer<TFgettime> Fgettime;

} // namespace lb
