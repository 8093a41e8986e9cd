#include "projects/Projektliste.h"

#include "core/data/Dataset.h"
#include "core/controls/Modal.h"
#include "core/data/QueryTemplate.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

namespace lb {

TFProjektliste::TFProjektliste(QWidget *parent)
    : PickerDialog(QStringLiteral("FProjektliste"), QStringLiteral("Projekt wählen"), parent)
{
    QProjekte = makeQuery("QProjekte");

    control = new QTabBar(this);
    control->setObjectName(QStringLiteral("control"));
    control->setShape(QTabBar::RoundedWest);
    control->setDrawBase(false);
    control->addTab(QStringLiteral("Offene Projekte"));
    control->addTab(QStringLiteral("Abgerechnete Projekte"));
    control->setCurrentIndex(0);

    Liste = makeGrid("Liste", QProjekte,
                     {{QStringLiteral("Nr"), QStringLiteral("Nr"), 8, {}, 0},
                      {QStringLiteral("Titel"), QStringLiteral("Titel"), 36, {}, 0},
                      {QStringLiteral("Beginn"), QStringLiteral("Beginn"), 11, QStringLiteral("dd/mm/yyyy"), 0}});

    NP = new QCheckBox(QStringLiteral("Kein Projekt"), this);
    NP->setObjectName(QStringLiteral("NP"));
    btkunde = new QPushButton(QStringLiteral("Kunde"), this);
    btkunde->setObjectName(QStringLiteral("btkunde"));
    btkunde->setAutoDefault(false);
    Status = makeStatus(QStringLiteral("Sortieren durch Klick auf Spaltentitel"), &StatusPanel0, &StatusPanel1);

    auto *left = new QHBoxLayout;
    left->setSpacing(0);
    left->addWidget(control, 0, Qt::AlignTop);
    left->addWidget(Liste, 1);
    auto *right = new QVBoxLayout;
    right->addWidget(Button1);
    right->addWidget(Button2);
    right->addSpacing(12);
    right->addWidget(NP);
    right->addStretch(1);
    right->addWidget(btkunde);
    layOutWithStatus(left, right, Status);
    resize(640, 400);

    connect(control, &QTabBar::currentChanged, this, &TFProjektliste::controlChange);
    connect(Liste, &DBGrid::rowActivated, this, &TFProjektliste::ListeDblClick);
    connect(Liste, &DBGrid::titleClicked, this, &TFProjektliste::ListeTitleClick);
    connect(btkunde, &QPushButton::clicked, this, &TFProjektliste::btkundeClick);
}

const QStringList &TFProjektliste::SortFields()
{
    static const QStringList fields{QStringLiteral("Nr"), QStringLiteral("Titel"), QStringLiteral("Beginn")};
    return fields;
}

bool TFProjektliste::Pick(const ProjectPickRequest &request, ProjectChoice *out, QWidget *parent)
{
    TFProjektliste dlg(parent);
    dlg.CustomerKdNr = request.customerKdNr;
    dlg.btkunde->setVisible(request.allowCustomerChange);
    if (ExecModal(dlg) != QDialog::Accepted)
        return false;
    if (out) {
        out->projectId = dlg.SelectedProjectId;
        out->projectNr = dlg.SelectedProjectNr;
        out->title = dlg.SelectedTitle;
        out->begin = dlg.SelectedBegin;
        out->end = dlg.SelectedEnd;
        out->customerKdNr = dlg.CustomerKdNr;
    }
    return true;
}

bool PickProject(const ProjectPickRequest &request, ProjectChoice *out, QWidget *parent)
{
    return TFProjektliste::Pick(request, out, parent);
}

void TFProjektliste::LoadProjectList(const QString &sort)
{
    // Only program-made text reaches the statement: the customer number and a sort from a fixed list.
    QString order;
    if (sort.compare(QLatin1String(DefaultSort), Qt::CaseInsensitive) == 0) {
        order = QString::fromLatin1(DefaultSort);
    } else {
        for (const QString &f : SortFields())
            if (f.compare(sort, Qt::CaseInsensitive) == 0)
                order = f;
    }
    if (order.isEmpty())
        throw DbError(QStringLiteral("Unbekannte Sortierung: %1").arg(sort));
    QStringList lines{QStringLiteral("where adrkdnr = %1").arg(CustomerKdNr)};
    if (control->currentIndex() == 0)
        lines << QStringLiteral("and projekt.abgerechnet=false");
    lines << QStringLiteral("order by %1").arg(order);
    LoadTemplate(*QProjekte, QString::fromLatin1(TemplateFile), lines);
    m_sort = order;
    StatusPanel0->setText(order);
}

void TFProjektliste::reload(const QString &sort)
{
    try {
        LoadProjectList(sort);
    } catch (const std::exception &e) {
        ShowError(e);
    }
}

void TFProjektliste::FormShow()
{
    reload(QString::fromLatin1(DefaultSort));
    Liste->setFocus();
}

void TFProjektliste::controlChange(int)
{
    reload(QString::fromLatin1(DefaultSort));
}

void TFProjektliste::ListeTitleClick(const QString &field)
{
    reload(field);
}

void TFProjektliste::Button1Click()
{
    if (NP->isChecked()) {
        SelectedProjectId = 0;
        SelectedProjectNr = -1;
        SelectedTitle.clear();
        SelectedBegin = QDateTime();
        SelectedEnd = QDateTime();
        return;
    }
    // A list that failed to load takes nothing over; an empty one gives id 0, number 0, no title or dates.
    if (!QProjekte->Active())
        return;
    SelectedProjectId = QProjekte->FieldByName(QStringLiteral("id")).AsInteger();
    SelectedProjectNr = QProjekte->FieldByName(QStringLiteral("Nr")).AsInteger();
    SelectedTitle = QProjekte->FieldByName(QStringLiteral("Titel")).AsString();
    SelectedEnd = QProjekte->FieldByName(QStringLiteral("ende")).AsDateTime();
    SelectedBegin = QProjekte->FieldByName(QStringLiteral("Beginn")).AsDateTime();
}

void TFProjektliste::ListeDblClick()
{
    Button1Click();
    accept();
}

void TFProjektliste::btkundeClick()
{
    CustomerChoice chosen;
    if (!PickCustomer(CustomerKdNr, &chosen, this))
        return;
    CustomerKdNr = chosen.kdNr;
    reload(QString::fromLatin1(DefaultSort));
}

} // namespace lb
