// The customer window's pages "Projekte" and "Leistungsbogen": the shown customer's projects and work
// records, in the shared lists AdrProjektSQL and ADRStundenSQL of the data module, and the commands that
// open and create them in the project window and in work-record windows of the customer window's own.
#include "customers/Adrwindow.h"

#include "core/controls/DbGrid.h"
#include "core/controls/SafeConnect.h"
#include "core/data/Data.h"
#include "core/data/Prompter.h"
#include "core/data/QueryTemplate.h"
#include "core/data/Rights.h"
#include "core/data/Session.h"

#include <QComboBox>
#include <QTabWidget>
#include <QToolButton>

namespace lb {

namespace {

// Filters of the lists by the item chosen in their boxes; empty: none.
const QString ProjectFilters[] = {QStringLiteral("abgerechnet=false"), QStringLiteral("abgerechnet=true"),
                                  QStringLiteral("archiviert=true"), QString()};
const QString WorkRecordFilters[] = {QStringLiteral("abgerechnet=false"), QStringLiteral("abgerechnet=true"),
                                     QStringLiteral("projektid <>0"), QStringLiteral("projektid <1")};

void applyFilter(Dataset *list, const QString &filter)
{
    // Set before opening, the list is read once, already filtered.
    list->setFilter(filter);
    list->setFiltered(!filter.isEmpty());
}

template <size_t N>
QString filterOf(const QString (&filters)[N], const QComboBox *box)
{
    const int i = box->currentIndex();
    return i >= 0 && size_t(i) < N ? filters[i] : QString();
}

bool listEmpty(Dataset *list)
{
    // A list not read yet is read here: one that fails to read says so rather than pass for empty.
    if (list->Active() && !list->rowsRead())
        list->First();
    return !list->Active() || list->IsEmpty();
}

} // namespace

void TFAdr::setupProjectPages()
{
    auto col = [](const char *field, const QString &caption = {}, int widthChars = 0, const QString &format = {}) {
        return GridColumn{QLatin1String(field), caption, widthChars, format, 0};
    };
    // Bound once the list holds this window's statement (EditKDNRChange): the shared placeholder would be
    // read whole just to be replaced.
    TABProjekt->setColumns({col("Nr", {}, 7), col("titel", QStringLiteral("Titel"), 40),
                            col("beginn", QStringLiteral("Beginn"), 10, QStringLiteral("dd/mm/yyyy")),
                            col("abgerechnet", QStringLiteral("Abg."), 5)});
    const QString hours = QStringLiteral("0.00 h");
    TabSTD->setColumns({col("Nr", {}, 7), col("Datum", {}, 14, QStringLiteral("dd/mm/yyyy hh:nn")),
                        col("DauerAbrechnung", QStringLiteral("Dauer"), 8, hours),
                        col("DauerReal", QStringLiteral("Real"), 8, hours), col("Mitarbeitername", {}, 20),
                        col("RecNr", {}, 10), col("Abgerechnet", {}, 10), col("Ansprechpartner", {}, 20)});

    // The work records, often thousands, are read when their page is first shown (or a command asks for
    // them), not for a window that opens on the projects.
    Data->ADRStundenSQL->setReadOnFirstUse(true);
    SafeConnect(control1, &QTabWidget::currentChanged, this, [this] {
        if (control1->currentWidget() == TabLeistungsbogen && !TabSTD->dataSource())
            TabSTD->setDataSource(Data->ADRStundenSQL);
    });

    // Right 13, silently: the button for a new project.
    btProjektneu->setVisible(session().hasRight(Right::NewProject));

    auto on = [this](auto *sender, auto signal, void (TFAdr::*handler)()) {
        SafeConnect(sender, signal, this, [this, handler] { (this->*handler)(); });
    };
    on(ToolButton9, &QToolButton::clicked, &TFAdr::TABProjektDblClick);
    on(TABProjekt, &DBGrid::rowActivated, &TFAdr::TABProjektDblClick);
    on(btProjektneu, &QToolButton::clicked, &TFAdr::Projektneu1Click);
    on(ToolButton14, &QToolButton::clicked, &TFAdr::TabSTDDblClick);
    on(TabSTD, &DBGrid::rowActivated, &TFAdr::TabSTDDblClick);
    on(ToolButton18, &QToolButton::clicked, &TFAdr::Leistungsbogenerzeugen1Click);
    on(ToolButton22, &QToolButton::clicked, &TFAdr::ToolButton22Click);
    on(projektbox, &QComboBox::currentIndexChanged, &TFAdr::projektboxChange);
    on(Stundenbox, &QComboBox::currentIndexChanged, &TFAdr::StundenboxChange);

    // A closed work record is not deleted here, as in the work-record window. Only rows read already count:
    // the list is read when it is shown, not for the button.
    auto followRecord = [this] {
        Dataset *list = Data->ADRStundenSQL;
        ToolButton22->setEnabled(!list->rowsRead() || list->IsEmpty()
                                 || !list->FieldByName(QStringLiteral("Abgerechnet")).AsBoolean());
    };
    SafeConnect(Data->ADRStundenSQL, &Dataset::currentChanged, this, followRecord);
    SafeConnect(Data->ADRStundenSQL, &Dataset::rowsChanged, this, followRecord);

    // The shown customer number changes: moving to another customer, a new one, a number changed.
    auto follow = [this] {
        if (!m_closing && CurrentKdNr() != m_listsKdNr)
            EditKDNRChange();
    };
    SafeConnect(Data->Adr, &Dataset::currentChanged, this, follow);
    SafeConnect(Data->Adr, &Dataset::stateChanged, this, follow);
    SafeConnect(Data->Adr, &Dataset::valueChanged, this, follow);
}

void TFAdr::EditKDNRChange()
{
    const int kdnr = CurrentKdNr();
    m_listsKdNr = kdnr;

    Dataset *projects = Data->AdrProjektSQL;
    projects->Close();
    projects->setSql(QStringLiteral("select id,Nr,adrkdnr,Titel,Beginn,abgerechnet,archiviert from projekt\n"
                                    "where adrkdnr =%1\n"
                                    " order by abgerechnet, Beginn desc")
                         .arg(kdnr));
    applyFilter(projects, filterOf(ProjectFilters, projektbox));
    if (TABProjekt->dataSource() != projects)
        TABProjekt->setDataSource(projects);
    projects->Open();

    Dataset *records = Data->ADRStundenSQL;
    records->Close();
    applyFilter(records, filterOf(WorkRecordFilters, Stundenbox));
    // A missing template leaves the list closed; the error goes to the user.
    LoadTemplate(*records, QString::fromLatin1(WorkRecordListTemplate),
                 {QStringLiteral("where Std.Mitarbeiter = System_MA.id and adrkdnr =%1").arg(kdnr),
                  QStringLiteral(" order by abgerechnet,Std.Datum desc")});
}

void TFAdr::reopenCustomerLists()
{
    for (Dataset *list : {Data->AdrProjektSQL, Data->ADRStundenSQL}) {
        // Lists this window has not built yet (or whose template failed) have no text to read again.
        if (m_listsKdNr == -2 || list->SQL().join(QString()).trimmed().isEmpty())
            continue;
        list->Close();
        list->Open();
    }
}

void TFAdr::projektboxChange()
{
    applyFilter(Data->AdrProjektSQL, filterOf(ProjectFilters, projektbox));
}

void TFAdr::StundenboxChange()
{
    applyFilter(Data->ADRStundenSQL, filterOf(WorkRecordFilters, Stundenbox));
}

void TFAdr::TABProjektDblClick()
{
    if (!session().checkRight(Right::OpenProject))
        return;
    Dataset *projects = Data->AdrProjektSQL;
    if (listEmpty(projects)) {
        prompter().information(QStringLiteral("Kein Projekt vorhanden."));
        return;
    }
    // The listed project itself: numbers are not unique, "Nr" could find another customer's project.
    ShowProjectById(projects->value(QStringLiteral("id")).toInt());
}

void TFAdr::Projektneu1Click()
{
    if (!session().hasRight(Right::NewProject))
        return;
    // A project that was not stored closes the project window, also one that was open before.
    if (CreateProjectFor(CurrentKdNr()) == ProjectCreation::Refused)
        CloseProjectWindow();
}

void TFAdr::TabSTDDblClick()
{
    if (!session().checkRight(Right::OpenWorkRecord))
        return;
    Dataset *records = Data->ADRStundenSQL;
    if (listEmpty(records)) {
        prompter().information(QStringLiteral("Kein Leistungsbogen vorhanden."));
        return;
    }
    OpenOwnedWorkRecord(records->value(QStringLiteral("id")).toInt(), this);
}

void TFAdr::Leistungsbogenerzeugen1Click()
{
    if (!session().checkRight(Right::NewWorkRecord))
        return;
    NewOwnedWorkRecord(-1, CurrentKdNr(), 0, this);
}

void TFAdr::ToolButton22Click()
{
    Dataset *records = Data->ADRStundenSQL;
    if (listEmpty(records))
        return;
    if (!DeleteWorkRecordAsked(records->value(QStringLiteral("id")).toInt()))
        return;
    records->Close();
    records->Open();
}

} // namespace lb
