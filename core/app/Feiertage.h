#pragma once
// The holiday window: the holidays the surcharge calculation treats as Sundays, kept directly in
// a grid with a navigator on the shared dataset Data->Feiertage.
#include <QPointer>
#include <QWidget>

namespace lb {

class DBGrid;
class DBNavigator;

class TFFeiertage : public QWidget {
    Q_OBJECT
public:
    explicit TFFeiertage(QWidget *parent = nullptr);

    QWidget *Panel1;
    DBNavigator *DBNavigator1;
    DBGrid *DBGrid1;

    void FormCreate();

protected:
    // Stores a pending edit first (a refused one keeps the window open), then the window frees itself.
    // Data->Feiertage stays open.
    void closeEvent(QCloseEvent *event) override;
};

// The one holiday window while it is open.
extern QPointer<TFFeiertage> FFeiertage;

} // namespace lb
